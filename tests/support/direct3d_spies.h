// Spies on Wine's Direct3D object and device for the steps that no
// DeviceOps call covers: the multisample checks and the device creation of
// the object, and the surface copies, scene end and dialog-box switch of the
// device. Each spy gives its object a copy of the object's table of calls
// with a few entries replaced, records what those entries are asked, answers
// some as the test scripts them and passes the rest on; the object gets its
// own table back when the spy goes. One spy of each kind at a time.
#ifndef OMBREL_TESTS_SUPPORT_DIRECT3D_SPIES_H
#define OMBREL_TESTS_SUPPORT_DIRECT3D_SPIES_H

#include <windows.h>
#include <d3d9.h>

#include <map>
#include <string>
#include <vector>

#include "support/recording_device_ops.h"

struct MultiSampleCheck {
  UINT adapter;
  D3DFORMAT format;
  BOOL windowed;
  int type;
};

struct DeviceCreation {
  bool ex;  // CreateDeviceEx, else CreateDevice
  DWORD flags;
  D3DPRESENT_PARAMETERS parameters;
  bool fullScreenMode;  // a display mode was passed (Ex only)
};

class Direct3DObjectSpy {
 public:
  // object is the IDirect3D9 (an IDirect3D9Ex when ex is true).
  Direct3DObjectSpy(void* object, bool ex);
  ~Direct3DObjectSpy();
  Direct3DObjectSpy(const Direct3DObjectSpy&) = delete;
  Direct3DObjectSpy& operator=(const Direct3DObjectSpy&) = delete;

  // What CheckDeviceMultiSampleType accepts: a format listed here takes
  // every type up to its highest and reports its quality levels; other
  // formats take no type.
  struct Accepted {
    int highestType;
    DWORD levels;
  };
  std::map<D3DFORMAT, Accepted> multiSample;
  // The shader versions the object's GetDeviceCaps reports (0 leaves the
  // device's own).
  DWORD vertexShaderVersion = 0;
  DWORD pixelShaderVersion = 0;
  // How many device creations are refused before one is passed on; a
  // refusal leaves no device. Creations after those are made for real.
  int refusedCreations = 0;

  std::vector<MultiSampleCheck> checks;
  std::vector<DeviceCreation> creations;

 private:
  void* object_;
  void* ownTable_;
  std::vector<unsigned char> table_;
};

class DeviceCallSpy {
 public:
  // device is the IDirect3DDevice9 (an IDirect3DDevice9Ex when ex is true).
  DeviceCallSpy(void* device, bool ex);
  ~DeviceCallSpy();
  DeviceCallSpy(const DeviceCallSpy&) = delete;
  DeviceCallSpy& operator=(const DeviceCallSpy&) = delete;

  // The calls in order: CreateOffscreenPlainSurface (width, height, pool),
  // CreateRenderTarget (width, height, lockable), StretchRect,
  // GetRenderTargetData, EndScene, SetDialogBoxMode (flag). Each is passed
  // on except SetDialogBoxMode, which is only answered D3D_OK.
  std::vector<DeviceCall> calls;
  // The call of this name whose number (from 1) is refusedAt fails with no
  // surface made.
  std::string refusedCall;
  int refusedAt = 0;

  size_t Count(const std::string& name) const;
  std::vector<std::string> Names() const;

 private:
  void* device_;
  void* ownTable_;
  std::vector<unsigned char> table_;
};

#endif
