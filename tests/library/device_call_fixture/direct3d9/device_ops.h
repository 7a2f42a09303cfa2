// The back end's table of the device's methods; it brings no declarations of
// the platform's, so an include of it is no fault.
class DeviceOps {
 public:
  virtual ~DeviceOps() = default;
  virtual long SetRenderState(unsigned state, unsigned value) = 0;
  virtual long DrawPrimitiveUP(int primitiveType, unsigned primitiveCount, const void* vertices,
                               unsigned stride) = 0;
};
DeviceOps* GetDeviceOps();
