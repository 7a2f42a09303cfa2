// Textures and plain surfaces on the device for the rooms above this one:
// they hold them as opaque pointers and make, lock, fill, copy and release
// them through these functions only, so that no unit outside the device
// layer calls the device's interfaces.
#ifndef OMBREL_DIRECT3D9_DEVICE_TEXTURES_H
#define OMBREL_DIRECT3D9_DEVICE_TEXTURES_H

#include <stdint.h>

#include "Ombrel.h"

// Handles of a texture and of a surface: distinct types, so that one is not
// passed where the other belongs; only this layer sees what they point to.
struct DeviceTexture;
struct DeviceSurface;

// What a texture is for, which fixes where it lives.
enum class DeviceTextureUse {
  kManaged,           // the device keeps a copy of its own and restores it
  kDevicePool,        // in the device's memory, written through a copy
  kSystemMemoryCopy,  // the copy a device-pool texture is written through
  kRenderTarget,      // drawn into on the device
  kDynamic,           // in the device's memory, rewritten whole by the CPU
};

// The pixels of a locked texture level or surface.
struct DeviceLockedPixels {
  uint8_t* pixels;
  int pitch;
  int width;
  int height;
};

// A texture of the device's format number (a D3DFORMAT value), with levels
// mip levels; null without a device or when the device refuses it.
DeviceTexture* CreateDeviceTexture(int width, int height, int levels, DeviceTextureUse use,
                                   int format);
int GetDeviceTextureLevelCount(DeviceTexture* texture);
// The texture's level-0 surface, a reference of its own; null on failure.
DeviceSurface* GetDeviceTextureSurface(DeviceTexture* texture);
// discard 1 gives up the level's old pixels (dynamic textures only). 0 or
// -1; pair each success with an unlock.
int LockDeviceTextureLevel(DeviceTexture* texture, int level, int discard,
                           DeviceLockedPixels* out);
void UnlockDeviceTextureLevel(DeviceTexture* texture, int level);
// Sends a system-memory copy's levels to its texture on the device; 0 or -1.
int UpdateDeviceTexture(DeviceTexture* systemMemoryCopy, DeviceTexture* texture);

// A plain surface of the device's format number (a D3DFORMAT or FourCC
// value), in system memory or in the device's own; null on failure.
DeviceSurface* CreateDevicePlainSurface(int width, int height, int format, int systemMemory);
int LockDeviceSurface(DeviceSurface* surface, DeviceLockedPixels* out);
void UnlockDeviceSurface(DeviceSurface* surface);
// Copies a whole system-memory surface to (x, y) of a device surface; 0 or -1.
int UpdateDeviceSurface(DeviceSurface* source, DeviceSurface* dest, int x, int y);
// Fills the rectangle (null: the whole surface) with an A8R8G8B8 value; 0 or -1.
int FillDeviceSurface(DeviceSurface* surface, const IntRect* rect, uint32_t argb);
// Copies a rectangle between surfaces on the device, texel for texel when
// the sizes agree; 0 or -1.
int CopyDeviceSurfaceRect(DeviceSurface* source, const IntRect& from, DeviceSurface* dest,
                          const IntRect& to);
// The device's render target 0, a reference of its own; null on failure.
DeviceSurface* GetDeviceRenderTarget();
// The surface the screen is drawn to: the kept copy of the back buffer when
// there is one, else the back buffer; null without a device.
DeviceSurface* GetDeviceScreenSurface();

// Releases a texture or surface from above and clears the pointer.
void ReleaseDeviceObject(DeviceTexture*& texture);
void ReleaseDeviceObject(DeviceSurface*& surface);

#endif
