/*
 * Holds the device half of the mask. It has a dynamic image texture carrying the mask bytes as
 * alpha, and a render-target screen texture with its level-0 surface; both are sized to powers of
 * two that cover the mask screen. UploadMaskImageTexture copies the buffer into the image texture,
 * and RouteMaskRenderTarget points the device at either the mask surface or the draw target's own
 * surface. For each masked primitive, CopyTargetToMaskSurface saves the target surface and copies
 * the rectangle into the mask surface. DrawMaskedRectBack later hands both textures, the saved
 * target and the reverse flag to the draw-back step.
 */
#include <string.h>

#include "direct3d9/device_ops.h"
#include "direct3d9/device_textures.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/mask_draw_back.h"
#include "direct3d9/surface_formats.h"
#include "direct3d9/vertex_batch.h"
#include "graphics/color_format.h"
#include "graphics/draw_state.h"
#include "graphics/draw_target.h"
#include "graphics/graph_textures.h"
#include "graphics/mask_screen.h"
#include "graphics/mask_screen_device.h"

namespace {

constexpr int kMaskColorFormatKind = 14;
constexpr int kMaskAlphaFormatKind = 15;

// For example, 640 gives 1024 and 480 gives 512; any value of 1 or less gives 1.
int PowerOfTwoAtLeast(int value) {
  int size = 1;
  while (size < value) size *= 2;
  return size;
}

// The alpha of a mask byte in a channel of the given width: zero stays zero
// and anything else stays nonzero, which is all the test reads.
uint32_t MaskAlpha(uint8_t byte, int width) {
  if (byte == 0 || width <= 0) return 0;
  if (width >= 8) return byte;
  // With a 4-bit channel, byte 0x80 becomes 0x8, while byte 0x05 shifts to 0 and is raised to 1 so
  // it still reads as nonzero.
  const uint32_t value = byte >> (8 - width);
  return value ? value : 1;
}

}  // namespace

void CreateMaskDeviceObjects(int width, int height) {
  MaskState& mask = GetMaskState();
  const Direct3DState& d3d = GetDirect3DState();
  if (!d3d.device) return;
  mask.textureWidth = PowerOfTwoAtLeast(width);
  mask.textureHeight = PowerOfTwoAtLeast(height);
  // Each object is made only when missing, so a call after a release makes only what was released.
  if (!mask.imageTexture) {
    mask.imageTexture =
        CreateDeviceTexture(mask.textureWidth, mask.textureHeight, 1, DeviceTextureUse::kDynamic,
                            d3d.textureFormats[kMaskAlphaFormatKind]);
    if (!mask.imageTexture) {
      ExitWithError("マスク用イメージテクスチャの作成に失敗しました");
      return;
    }
    // A texture made again after a device loss takes the mask it had.
    UploadMaskImageTexture();
  }
  if (!mask.screenTexture) {
    mask.screenTexture = CreateDeviceTexture(mask.textureWidth, mask.textureHeight, 1,
                                             DeviceTextureUse::kRenderTarget,
                                             d3d.textureFormats[kMaskColorFormatKind]);
    if (!mask.screenTexture) {
      ExitWithError("マスク用スクリーンテクスチャの作成に失敗しました");
      return;
    }
  }
  // The surface is taken from the screen texture only after that texture exists.
  if (!mask.screenSurface) mask.screenSurface = GetDeviceTextureSurface(mask.screenTexture);
}

void ReleaseMaskDeviceObjects() {
  MaskState& mask = GetMaskState();
  // The surface may be the render target; the device keeps its own
  // reference until another target is set.
  ReleaseDeviceObject(mask.imageTexture);
  ReleaseDeviceObject(mask.screenSurface);
  ReleaseDeviceObject(mask.screenTexture);
  // savedTarget is cleared here, not released, so a later DrawMaskedRectBack call finds no target
  // and does nothing.
  mask.savedTarget = nullptr;
}

int UploadMaskImageTexture() {
  MaskState& mask = GetMaskState();
  DeviceTexture* texture = mask.imageTexture;
  if (!texture || !mask.buffer) return -1;
  const ColorFormat* format =
      GetD3DFormatColorFormat(GetDirect3DState().textureFormats[kMaskAlphaFormatKind]);
  if (!format) return -1;
  // Pending draws may read the texture.
  FlushVertexBatch();
  DeviceLockedPixels locked = {};
  if (LockDeviceTextureLevel(texture, 0, 1, &locked) != 0) return -1;
  const int bytes = format->bytesPerPixel;
  // Each texture row is cleared first, so the padding past the mask's width and height has alpha
  // 0. Only nonzero mask bytes are then written.
  for (int y = 0; y < mask.textureHeight; ++y) {
    uint8_t* row = locked.pixels + y * locked.pitch;
    memset(row, 0, static_cast<size_t>(mask.textureWidth) * bytes);
    if (y >= mask.height) continue;
    const uint8_t* source = mask.buffer + static_cast<size_t>(y) * mask.pitch;
    for (int x = 0; x < mask.width; ++x) {
      if (!source[x]) continue;
      // The alpha is shifted into its channel and the value's first bytesPerPixel bytes are
      // copied. For example, with an 8-bit alpha at shift 24, byte 1 becomes 0x01000000, and 4
      // bytes are written.
      const uint32_t value = MaskAlpha(source[x], format->alphaWidth) << format->alphaShift;
      memcpy(row + x * bytes, &value, bytes);
    }
  }
  UnlockDeviceTextureLevel(texture, 0);
  return 0;
}

DeviceSurface* MaskTargetDeviceSurface() {
  return DrawTargetDeviceSurface(GetDrawState().drawTarget);
}

void RouteMaskRenderTarget(bool toMask) {
  if (!GetDeviceOps()) return;
  FlushVertexBatch();
  // Without a mask surface, or when toMask is false, the draw target's own surface is used again.
  DeviceSurface* surface = toMask && GetMaskState().screenSurface ? GetMaskState().screenSurface
                                                         : MaskTargetDeviceSurface();
  if (!surface) return;
  SetDeviceRenderTargetOnArea(surface, GetDrawState().drawArea);
}

void CopyTargetToMaskSurface(const IntRect& r) {
  MaskState& mask = GetMaskState();
  // The target is recorded before the checks, so DrawMaskedRectBack sees the same target even when
  // the copy is skipped.
  mask.savedTarget = MaskTargetDeviceSurface();
  if (!GetDirect3DState().device || !mask.savedTarget || !mask.screenSurface) return;
  FlushVertexBatch();
  // Queued vertices are flushed and the scene is ended before the surface copy, so the copy
  // follows everything already submitted.
  EndDeviceScene();
  CopyDeviceSurfaceRect(mask.savedTarget, r, mask.screenSurface, r);
}

void DrawMaskedRectBack(const IntRect& r) {
  const MaskState& mask = GetMaskState();
  // Nothing is drawn back when Begin saved no target or either texture is missing.
  if (!mask.savedTarget || !mask.screenTexture || !mask.imageTexture) return;
  MaskDrawBack back = {};
  back.target = mask.savedTarget;
  back.screenTexture = mask.screenTexture;
  back.screenSurface = mask.screenSurface;
  back.imageTexture = mask.imageTexture;
  back.textureWidth = mask.textureWidth;
  back.textureHeight = mask.textureHeight;
  back.reverse = mask.reverse;
  back.drawArea = GetDrawState().drawArea;
  DrawMaskBackByDevice(back, r);
}
