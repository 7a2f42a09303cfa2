/*
 * Gives the caller read access to the pixels of the current draw target, and decides how the back
 * buffer is read. LockDrawScreenPixels first flushes batched vertices and ends the scene. It then
 * points into the software image, or locks a device surface either in place or through a
 * render-target copy into system memory. screenLock records which of these it did, and
 * UnlockDrawScreenPixels undoes exactly that. ProbeBackBufferLock times both ways of reading the
 * back buffer and stores ChooseBackBufferLock's verdict in backBufferLockChosen, which the lock
 * path reads.
 */
#include <windows.h>
#include <d3d9.h>

#include <string.h>

#include "Ombrel.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/device_handles.h"
#include "direct3d9/device_life.h"
#include "direct3d9/device_services.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/surface_formats.h"
#include "direct3d9/vertex_batch.h"

namespace {

// One lock at a time. In the hardware path, copy is a system-memory surface owned here that the
// unlock releases, and surface is a device surface locked in place that is never released here; a
// lock sets at most one of them.
struct ScreenLockState {
  int active;
  IDirect3DSurface9* copy;
  IDirect3DSurface9* surface;
};

ScreenLockState screenLock = {};

// Releases a non-null interface and nulls the pointer, so a second call does nothing.
template <typename T>
void ReleaseInterface(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Copies the surface's rectangle through a render target into a locked
// system-memory surface; the render target is gone again on return.
int LockThroughCopy(IDirect3DDevice9* device, IDirect3DSurface9* surface, const RECT& rect,
                    D3DFORMAT format, D3DLOCKED_RECT* locked) {
  UINT w = rect.right - rect.left, h = rect.bottom - rect.top;
  IDirect3DSurface9* target = nullptr;
  if (FAILED(device->CreateRenderTarget(w, h, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                        nullptr))) {
    AppendLog("バックバッファロック用描画可能サーフェスの作成に失敗しました\n");
    return -1;
  }
  IDirect3DSurface9* system = nullptr;
  if (FAILED(device->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &system,
                                                 nullptr))) {
    AppendLog("バックバッファロック用システムメモリサーフェスの作成に失敗しました\n");
    target->Release();
    return -1;
  }
  // The target has only the rectangle's size, so the copy lands at its origin: a rect from (10,20)
  // to (110,70) fills a 100 x 50 target from (0,0).
  RECT whole = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  device->StretchRect(surface, &rect, target, &whole, D3DTEXF_NONE);
  device->GetRenderTargetData(target, system);
  target->Release();
  if (FAILED(system->LockRect(locked, nullptr, D3DLOCK_READONLY))) {
    system->Release();
    return -1;
  }
  // The system surface stays locked and passes to screenLock, whose unlock releases it.
  screenLock.copy = system;
  return 0;
}

}  // namespace

int LockDrawScreenPixels(const IntRect* rect, GraphImage* out) {
  // A lock left open would hold its copy surface for ever: end it first.
  if (screenLock.active) UnlockDrawScreenPixels();
  FlushVertexBatch();
  EndDeviceScene();
  Direct3DState& state = GetDirect3DState();
  const DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  const DeviceCoreHooks& hooks = inputs.hooks;
  // The rectangle must be non-empty and inside the target (left 0 with right equal to targetWidth
  // passes, left equal to right fails); a rejected call has still flushed and ended the scene.
  if (!rect || rect->left < 0 || rect->left >= rect->right || rect->right > inputs.targetWidth ||
      rect->top < 0 || rect->top >= rect->bottom || rect->bottom > inputs.targetHeight)
    return -1;
  int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (!state.hardwareActive || !state.device) {
    GraphImage view = {};
    if (hooks.describeTargetSoftImage(inputs.drawTarget, &view) != 0) return -1;
    out->format = view.format;
    out->pitch = view.pitch;
    // Offset to the rectangle's corner: top 5, left 10, pitch 2560 and 4 bytes a pixel give
    // 5*2560+10*4 = 12840 bytes.
    out->pixels = static_cast<uint8_t*>(view.pixels) + rect->top * view.pitch +
                  rect->left * view.format.bytesPerPixel;
  } else {
    // A graph target with a known colour kind is read from its own surface in its texture format;
    // anything else falls back to the screen's render surface and format.
    int colorKind = -1;
    DeviceSurface* graphSurface = hooks.getGraphSurface(inputs.drawTarget, &colorKind);
    IDirect3DSurface9* surface;
    int format;
    if (graphSurface && colorKind >= 0 && colorKind < kTextureFormatKinds) {
      surface = AsInterface(graphSurface);
      format = state.textureFormats[colorKind];
    } else {
      surface = ScreenRenderSurface(state);
      format = state.screenFormat;
    }
    const ColorFormat* colorFormat = GetD3DFormatColorFormat(format);
    if (!surface || !colorFormat) return -1;
    RECT area = {rect->left, rect->top, rect->right, rect->bottom};
    D3DLOCKED_RECT locked = {};
    screenLock.copy = nullptr;
    screenLock.surface = nullptr;
    // The in-place lock is tried only when the probe chose it, and its failure falls back to the
    // copy.
    if (state.backBufferLockChosen && SUCCEEDED(surface->LockRect(&locked, &area, D3DLOCK_READONLY))) {
      screenLock.surface = surface;
    } else if (LockThroughCopy(state.device, surface, area, static_cast<D3DFORMAT>(format),
                               &locked) != 0) {
      return -1;
    }
    out->format = *colorFormat;
    out->pitch = locked.Pitch;
    out->pixels = locked.pBits;
  }
  out->width = w;
  out->height = h;
  out->mipLevels = 0;
  screenLock.active = 1;
  return 0;
}

int UnlockDrawScreenPixels() {
  if (!screenLock.active) return 0;
  // Without hardware nothing is locked on the device, so only the flag is cleared.
  if (GetDirect3DState().hardwareActive) {
    if (screenLock.copy) {
      screenLock.copy->UnlockRect();
      ReleaseInterface(screenLock.copy);
    } else if (screenLock.surface) {
      screenLock.surface->UnlockRect();
      screenLock.surface = nullptr;
    }
  }
  screenLock.active = 0;
  return 0;
}

void ProbeBackBufferLock() {
  Direct3DState& state = GetDirect3DState();
  IDirect3DDevice9* device = state.device;
  const DeviceScreen screen = ReadDeviceScreen();
  state.backBufferLockChosen = 0;
  // Largest power of two up to 256 that fits both screen sides: 640 x 480 keeps 256, 200 x 150
  // gives 128.
  int n = 256;
  while (n > screen.width || n > screen.height) n /= 2;
  const ColorFormat* format = GetD3DFormatColorFormat(state.screenFormat);
  // Bytes of one row of the square; 4 a pixel when the screen format has no known colour format.
  int rowBytes = n * (format ? format->bytesPerPixel : 4);
  D3DFORMAT screenFormat = static_cast<D3DFORMAT>(state.screenFormat);
  RECT rect = {0, 0, n, n};
  int64_t lockTime = -1, copyTime = -1;
  for (int pass = 0; pass < 3; ++pass) {
    // Each pass starts from -1, so only the last pass's times reach the choice; a failed step
    // there leaves -1 and rules the in-place lock out.
    lockTime = copyTime = -1;
    IDirect3DSurface9 *dest = nullptr, *target = nullptr, *system = nullptr;
    D3DLOCKED_RECT destLock = {}, sourceLock = {};
    do {
      if (!device || !state.backBuffer ||
          FAILED(device->CreateOffscreenPlainSurface(n, n, screenFormat, D3DPOOL_SYSTEMMEM, &dest,
                                                     nullptr)))
        break;
      if (FAILED(dest->LockRect(&destLock, &rect, D3DLOCK_READONLY))) break;
      // lockTime covers locking the back buffer and copying its rows; copyTime covers creating two
      // surfaces, the device copy and the same row copy.
      int64_t t0 = GetTickMicroseconds(0);
      if (FAILED(state.backBuffer->LockRect(&sourceLock, &rect, D3DLOCK_READONLY))) break;
      for (int y = 0; y < n; ++y)
        memcpy(static_cast<uint8_t*>(destLock.pBits) + y * destLock.Pitch,
               static_cast<uint8_t*>(sourceLock.pBits) + y * sourceLock.Pitch, rowBytes);
      state.backBuffer->UnlockRect();
      lockTime = GetTickMicroseconds(0) - t0;
      int64_t t1 = GetTickMicroseconds(0);
      if (FAILED(device->CreateRenderTarget(n, n, screenFormat, D3DMULTISAMPLE_NONE, 0, FALSE,
                                            &target, nullptr)))
        break;
      if (FAILED(device->CreateOffscreenPlainSurface(n, n, screenFormat, D3DPOOL_SYSTEMMEM,
                                                     &system, nullptr)))
        break;
      device->StretchRect(state.backBuffer, &rect, target, &rect, D3DTEXF_NONE);
      device->GetRenderTargetData(target, system);
      if (FAILED(system->LockRect(&sourceLock, nullptr, D3DLOCK_READONLY))) break;
      for (int y = 0; y < n; ++y)
        memcpy(static_cast<uint8_t*>(destLock.pBits) + y * destLock.Pitch,
               static_cast<uint8_t*>(sourceLock.pBits) + y * sourceLock.Pitch, rowBytes);
      system->UnlockRect();
      copyTime = GetTickMicroseconds(0) - t1;
    } while (false);
    ReleaseInterface(system);
    ReleaseInterface(target);
    if (dest && destLock.pBits) dest->UnlockRect();
    ReleaseInterface(dest);
  }
  state.backBufferLockChosen = ChooseBackBufferLock(lockTime, copyTime);
}

int ChooseBackBufferLock(int64_t lockTime, int64_t copyTime) {
  // Either time at -1 means that way failed, and the copy path is kept.
  if (lockTime == -1 || copyTime == -1) {
    AppendLog("バックバッファロックはロックできません\n");
    return 0;
  }
  // The text says nanoseconds; the numbers are the microseconds measured.
  AppendLogFormat("バックバッファロック転送の時間:%dnsec  一時的な描画可能バッファを使用した転送の時間:%dnsec",
                  static_cast<int>(lockTime), static_cast<int>(copyTime));
  // The in-place lock wins only when strictly faster; equal times keep the copy.
  if (lockTime < copyTime) {
    AppendLog("バックバッファロックを使用します\n");
    return 1;
  }
  AppendLog("バックバッファロックを使用しません\n");
  return 0;
}

int SetDeviceDialogBoxMode(int flag) {
  Direct3DState& state = GetDirect3DState();
  if (!state.device) return 0;
  // Ends any open scene first; returns 0 even with no device.
  EndDeviceScene();
  state.device->SetDialogBoxMode(flag ? TRUE : FALSE);
  return 0;
}

int RefreshDeviceDialogBoxMode(int flag) {
  Direct3DState& state = GetDirect3DState();
  if (!state.hardwareActive || !state.device) return 0;
  // Turning the mode off and, when asked, on again re-applies it; without hardware nothing
  // happens.
  state.device->SetDialogBoxMode(FALSE);
  if (flag) state.device->SetDialogBoxMode(TRUE);
  return 0;
}
