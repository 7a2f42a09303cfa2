// Makes one call of the running Direct3D device fail for the life of the
// object, so that a test reaches the library's answer to a refusal that
// Wine's device never gives on its own. The device object is given a copy of
// its table of calls with that entry replaced; its own table comes back when
// the object goes.
#ifndef OMBREL_TESTS_SUPPORT_REFUSING_DEVICE_CALL_H
#define OMBREL_TESTS_SUPPORT_REFUSING_DEVICE_CALL_H

#include <vector>

class RefusingDeviceCall {
 public:
  enum Call { kCreateOffscreenPlainSurface, kUpdateSurface };
  // device is the IDirect3DDevice9 (an IDirect3DDevice9Ex when ex is true).
  RefusingDeviceCall(void* device, bool ex, Call call);
  ~RefusingDeviceCall();
  RefusingDeviceCall(const RefusingDeviceCall&) = delete;
  RefusingDeviceCall& operator=(const RefusingDeviceCall&) = delete;

 private:
  void* device_;
  void* ownTable_;
  std::vector<unsigned char> table_;
};

#endif
