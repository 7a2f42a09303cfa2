// A graphics unit that draws through the back end's table and writes its cache.
#include "direct3d9/device_ops.h"

void DrawPieceBack(const void* strip) {
  DeviceOps* ops = GetDeviceOps();
  DeviceStateCache& cache = GetDeviceStateCache();
  const int zEnable = cache.zEnable;  // a read is no write
  cache.forceResend = 1;
  ops->SetRenderState(7, 0);
  GetDeviceOps()->DrawPrimitiveUP(5, 2, strip, 28);
  GetDeviceStateCache().lights[0].Range = 1.0f;
  ++cache.blendDirty;
  if (!GetDeviceOps() || cache.fvf == 0 || cache.zEnable >= zEnable) return;  // nor a test
}
