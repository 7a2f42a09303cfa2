/*
 * Carries out the device layer's texture and surface calls on the Direct3D 9 device. Each function
 * turns an opaque handle back into its interface through AsInterface, makes the call, and reports
 * a failed HRESULT as null or -1. Functions that need the device fetch it from the shared Direct3D
 * state and fail the same way before one exists. Those given only a handle call it directly, so
 * the handle must be live. New objects leave through AsHandle holding the reference the device
 * gave them, which ReleaseDeviceObject drops.
 */
#include <windows.h>
#include <d3d9.h>

#include "direct3d9/d3d_types.h"
#include "direct3d9/device_handles.h"
#include "direct3d9/device_textures.h"
#include "direct3d9/direct3d_state.h"

// The library's own copies of these Direct3D numbers are passed through as plain ints and cast
// straight to the device's types; these checks stop the build if any copy differs.
static_assert(D_D3DCMP_EQUAL == static_cast<int>(D3DCMP_EQUAL) &&
                  D_D3DCMP_NOTEQUAL == static_cast<int>(D3DCMP_NOTEQUAL),
              "comparison numbers");
static_assert(D_D3DRS_COLORWRITEENABLE == static_cast<uint32_t>(D3DRS_COLORWRITEENABLE),
              "colour-write state");
static_assert(D_D3DCOLORWRITEENABLE_RED == D3DCOLORWRITEENABLE_RED &&
                  D_D3DCOLORWRITEENABLE_GREEN == D3DCOLORWRITEENABLE_GREEN &&
                  D_D3DCOLORWRITEENABLE_BLUE == D3DCOLORWRITEENABLE_BLUE &&
                  D_D3DCOLORWRITEENABLE_ALPHA == D3DCOLORWRITEENABLE_ALPHA,
              "colour-write channels");
static_assert(D_D3DPMISCCAPS_COLORWRITEENABLE == D3DPMISCCAPS_COLORWRITEENABLE,
              "colour-write capability");

namespace {

// Null until a device exists; every function here that calls Device() tests the result before
// using it.
IDirect3DDevice9* Device() { return GetDirect3DState().device; }

void Release(IUnknown* object) {
  if (object) object->Release();
}

// Maps a use onto CreateTexture's usage flags and memory pool. A value outside the listed ones
// leaves both outputs as the caller set them, so CreateDeviceTexture falls back to no usage flags
// in the default pool.
void UsageAndPool(DeviceTextureUse use, DWORD* usage, D3DPOOL* pool) {
  switch (use) {
    case DeviceTextureUse::kManaged:
      *usage = 0;
      *pool = D3DPOOL_MANAGED;
      return;
    case DeviceTextureUse::kDevicePool:
      *usage = 0;
      *pool = D3DPOOL_DEFAULT;
      return;
    case DeviceTextureUse::kSystemMemoryCopy:
      *usage = D3DUSAGE_DYNAMIC;
      *pool = D3DPOOL_SYSTEMMEM;
      return;
    case DeviceTextureUse::kRenderTarget:
      *usage = D3DUSAGE_RENDERTARGET;
      *pool = D3DPOOL_DEFAULT;
      return;
    case DeviceTextureUse::kDynamic:
      *usage = D3DUSAGE_DYNAMIC;
      *pool = D3DPOOL_DEFAULT;
      return;
  }
}

}  // namespace

DeviceTexture* CreateDeviceTexture(int width, int height, int levels, DeviceTextureUse use,
                                   int format) {
  IDirect3DDevice9* device = Device();
  if (!device) return nullptr;
  DWORD usage = 0;
  D3DPOOL pool = D3DPOOL_DEFAULT;
  UsageAndPool(use, &usage, &pool);
  IDirect3DTexture9* texture = nullptr;
  // A negative HRESULT is a failure; a levels of 0 asks the device for the whole mip chain down to
  // 1x1.
  if (device->CreateTexture(width, height, levels, usage, static_cast<D3DFORMAT>(format), pool,
                            &texture, nullptr) < 0)
    return nullptr;
  return AsHandle(texture);
}

int GetDeviceTextureLevelCount(DeviceTexture* texture) {
  return static_cast<int>(AsInterface(texture)->GetLevelCount());
}

DeviceSurface* GetDeviceTextureSurface(DeviceTexture* texture) {
  IDirect3DSurface9* surface = nullptr;
  // The surface reference comes from GetSurfaceLevel and belongs to the caller, who drops it with
  // ReleaseDeviceObject.
  if (AsInterface(texture)->GetSurfaceLevel(0, &surface) < 0) return nullptr;
  return AsHandle(surface);
}

int LockDeviceTextureLevel(DeviceTexture* texture, int level, int discard,
                           DeviceLockedPixels* out) {
  D3DSURFACE_DESC desc = {};
  D3DLOCKED_RECT locked = {};
  // The level's description supplies its own width and height, which shrink per level (a 256x256
  // texture's level 2 is 64x64). Out is written only when both calls succeed. Pitch is the row
  // length in bytes, which can exceed width times the texel size.
  if (AsInterface(texture)->GetLevelDesc(level, &desc) < 0 ||
      AsInterface(texture)->LockRect(level, &locked, nullptr, discard ? D3DLOCK_DISCARD : 0) < 0)
    return -1;
  *out = {static_cast<uint8_t*>(locked.pBits), locked.Pitch, static_cast<int>(desc.Width),
          static_cast<int>(desc.Height)};
  return 0;
}

void UnlockDeviceTextureLevel(DeviceTexture* texture, int level) {
  AsInterface(texture)->UnlockRect(level);
}

int UpdateDeviceTexture(DeviceTexture* systemMemoryCopy, DeviceTexture* texture) {
  IDirect3DDevice9* device = Device();
  if (!device) return -1;
  return device->UpdateTexture(AsInterface(systemMemoryCopy), AsInterface(texture)) < 0 ? -1 : 0;
}

DeviceSurface* CreateDevicePlainSurface(int width, int height, int format, int systemMemory) {
  IDirect3DDevice9* device = Device();
  if (!device) return nullptr;
  IDirect3DSurface9* surface = nullptr;
  if (device->CreateOffscreenPlainSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                          static_cast<D3DFORMAT>(format),
                                          systemMemory ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT,
                                          &surface, nullptr) < 0)
    return nullptr;
  return AsHandle(surface);
}

int LockDeviceSurface(DeviceSurface* surface, DeviceLockedPixels* out) {
  D3DSURFACE_DESC desc = {};
  D3DLOCKED_RECT locked = {};
  if (AsInterface(surface)->GetDesc(&desc) < 0 ||
      AsInterface(surface)->LockRect(&locked, nullptr, 0) < 0)
    return -1;
  *out = {static_cast<uint8_t*>(locked.pBits), locked.Pitch, static_cast<int>(desc.Width),
          static_cast<int>(desc.Height)};
  return 0;
}

void UnlockDeviceSurface(DeviceSurface* surface) { AsInterface(surface)->UnlockRect(); }

int UpdateDeviceSurface(DeviceSurface* source, DeviceSurface* dest, int x, int y) {
  IDirect3DDevice9* device = Device();
  if (!device) return -1;
  const POINT at = {x, y};
  return device->UpdateSurface(AsInterface(source), nullptr, AsInterface(dest), &at) < 0 ? -1 : 0;
}

int FillDeviceSurface(DeviceSurface* surface, const IntRect* rect, uint32_t argb) {
  IDirect3DDevice9* device = Device();
  if (!device) return -1;
  // IntRect is read in place as a RECT, so its four ints must lie in RECT's left, top, right,
  // bottom order.
  const RECT* area = reinterpret_cast<const RECT*>(rect);
  return device->ColorFill(AsInterface(surface), area, argb) < 0 ? -1 : 0;
}

int CopyDeviceSurfaceRect(DeviceSurface* source, const IntRect& from, DeviceSurface* dest,
                          const IntRect& to) {
  IDirect3DDevice9* device = Device();
  if (!device) return -1;
  // Both IntRects are read in place as RECTs, as in FillDeviceSurface.
  return device->StretchRect(AsInterface(source), reinterpret_cast<const RECT*>(&from),
                             AsInterface(dest), reinterpret_cast<const RECT*>(&to),
                             D3DTEXF_NONE) < 0
             ? -1
             : 0;
}

DeviceSurface* GetDeviceRenderTarget() {
  IDirect3DDevice9* device = Device();
  if (!device) return nullptr;
  IDirect3DSurface9* target = nullptr;
  if (device->GetRenderTarget(0, &target) < 0) return nullptr;
  return AsHandle(target);
}

DeviceSurface* GetDeviceScreenSurface() {
  return AsHandle(ScreenRenderSurface(GetDirect3DState()));
}

// Clearing the caller's pointer makes a repeat call on it do nothing, since Release skips null.
void ReleaseDeviceObject(DeviceTexture*& texture) {
  Release(AsInterface(texture));
  texture = nullptr;
}

void ReleaseDeviceObject(DeviceSurface*& surface) {
  Release(AsInterface(surface));
  surface = nullptr;
}
