// The handles the rooms above hold (DeviceTexture, DeviceSurface) are the
// device's own interface pointers under names of their own; only this layer
// turns one into the other, and only here. The interfaces are declared by
// name, so the layer's platform-free units can hold them too.
#ifndef OMBREL_DIRECT3D9_DEVICE_HANDLES_H
#define OMBREL_DIRECT3D9_DEVICE_HANDLES_H

#include "direct3d9/device_textures.h"

struct IDirect3DTexture9;
struct IDirect3DSurface9;

inline IDirect3DTexture9* AsInterface(DeviceTexture* texture) {
  return reinterpret_cast<IDirect3DTexture9*>(texture);
}

inline IDirect3DSurface9* AsInterface(DeviceSurface* surface) {
  return reinterpret_cast<IDirect3DSurface9*>(surface);
}

inline DeviceTexture* AsHandle(IDirect3DTexture9* texture) {
  return reinterpret_cast<DeviceTexture*>(texture);
}

inline DeviceSurface* AsHandle(IDirect3DSurface9* surface) {
  return reinterpret_cast<DeviceSurface*>(surface);
}

#endif
