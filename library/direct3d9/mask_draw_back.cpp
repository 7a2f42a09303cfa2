#include "direct3d9/mask_draw_back.h"

#include <stdint.h>

#include "direct3d9/blend_apply.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"

namespace {

constexpr uint32_t kAllChannels = D_D3DCOLORWRITEENABLE_RED | D_D3DCOLORWRITEENABLE_GREEN |
                                  D_D3DCOLORWRITEENABLE_BLUE | D_D3DCOLORWRITEENABLE_ALPHA;
// Pre-transformed position, colour and one texture coordinate pair.
constexpr uint32_t kDrawBackFvf = D_D3DFVF_XYZRHW | D_D3DFVF_DIFFUSE | D_D3DFVF_TEX1;

struct DrawBackVertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};
static_assert(sizeof(DrawBackVertex) == 28, "pre-transformed textured vertex");

// The viewport on the draw area, sent even when the cache holds it: a new
// render target has just reset the device's viewport to the whole surface.
void ForceDrawAreaViewport(const IntRect& area) {
  DeviceStateCache& cache = GetDeviceStateCache();
  const int force = cache.forceResend;
  cache.forceResend = 1;
  SetDeviceViewportRect(area.left, area.top, area.right, area.bottom);
  cache.forceResend = force;
}

BlendStageRecord Stage(DeviceTexture* texture, int16_t alphaOp, int16_t alphaArg1,
                       int16_t colorOp, int16_t colorArg1) {
  return {.texture = texture,
          .texCoordIndex = 0,
          .resultToTemp = 0,
          .alphaArg1 = alphaArg1,
          .alphaArg2 = -1,
          .alphaOp = alphaOp,
          .colorArg1 = colorArg1,
          .colorArg2 = -1,
          .colorOp = colorOp};
}

// The screen texture's colour where the image texture's alpha passes the
// test: 0 lets through for reverse 0, anything else for reverse 1.
DeviceBlendInfo DrawBackDescription(const MaskDrawBack& back) {
  DeviceBlendInfo info = {};
  info.alphaTestEnable = 1;
  info.alphaRef = 0;
  info.alphaFunc = back.reverse ? D_D3DCMP_NOTEQUAL : D_D3DCMP_EQUAL;
  info.alphaBlendEnable = 0;
  info.textureFactor = 0xFFFFFFFF;
  info.srcBlend = info.destBlend = info.blendOp = -1;
  info.stageCount = 2;
  info.stages[0] = Stage(back.screenTexture, D_D3DTOP_SELECTARG1, D_D3DTA_TEXTURE,
                         D_D3DTOP_SELECTARG1, D_D3DTA_TEXTURE);
  info.stages[1] = Stage(back.imageTexture, D_D3DTOP_SELECTARG1, D_D3DTA_TEXTURE,
                         D_D3DTOP_SELECTARG1, D_D3DTA_CURRENT);
  info.stages[2] = {.texture = nullptr,
                    .texCoordIndex = -1,
                    .resultToTemp = -1,
                    .alphaArg1 = -1,
                    .alphaArg2 = -1,
                    .alphaOp = D_D3DTOP_DISABLE,
                    .colorArg1 = -1,
                    .colorArg2 = -1,
                    .colorOp = D_D3DTOP_DISABLE};
  return info;
}

}  // namespace

int SetDeviceRenderTargetOnArea(DeviceSurface* surface, const IntRect& drawArea) {
  if (!GetDeviceOps()) return -1;
  SetDeviceRenderTarget(surface);
  ForceDrawAreaViewport(drawArea);
  return 0;
}

int DrawMaskBackByDevice(const MaskDrawBack& back, const IntRect& r) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  DeviceStateCache& cache = GetDeviceStateCache();
  // Drawing the primitive into the mask surface ends here.
  SetDeviceRenderTarget(back.target);
  const int zEnable = cache.zEnable;
  SetDeviceZEnable(0);
  ForceDrawAreaViewport(back.drawArea);
  if (cache.vertexShader || cache.pixelShader) {
    UnsetDeviceShaders();
    cache.fvf = 0;
  }
  // A user alpha-test override would replace the mask's own test.
  const int overrideFunc = cache.alphaTestFuncOverride;
  cache.alphaTestFuncOverride = -1;
  BeginDeviceScene();
  const DeviceBlendInfo info = DrawBackDescription(back);
  ApplyDeviceBlendInfoNow(&info, 0xFFFFFFFF, 0);
  cache.alphaTestFuncOverride = overrideFunc;
  SendDeviceFvf(kDrawBackFvf);
  // Half a pixel back puts every texel centre on a pixel centre.
  const float left = r.left - 0.5f, top = r.top - 0.5f;
  const float right = r.right - 0.5f, bottom = r.bottom - 0.5f;
  const float u1 = static_cast<float>(r.left) / back.textureWidth;
  const float v1 = static_cast<float>(r.top) / back.textureHeight;
  const float u2 = static_cast<float>(r.right) / back.textureWidth;
  const float v2 = static_cast<float>(r.bottom) / back.textureHeight;
  const DrawBackVertex strip[4] = {{left, top, 0.0f, 1.0f, 0xFFFFFFFF, u1, v1},
                                   {right, top, 0.0f, 1.0f, 0xFFFFFFFF, u2, v1},
                                   {left, bottom, 0.0f, 1.0f, 0xFFFFFFFF, u1, v2},
                                   {right, bottom, 0.0f, 1.0f, 0xFFFFFFFF, u2, v2}};
  // The test passes on the mask's alpha, which must not land in a target
  // that keeps an alpha channel of its own: only colour is written back.
  const bool colourOnly =
      (GetDirect3DState().caps.primitiveMiscCaps & D_D3DPMISCCAPS_COLORWRITEENABLE) != 0;
  if (colourOnly)
    ops->SetRenderState(D_D3DRS_COLORWRITEENABLE,
                        D_D3DCOLORWRITEENABLE_RED | D_D3DCOLORWRITEENABLE_GREEN |
                            D_D3DCOLORWRITEENABLE_BLUE);
  ops->DrawPrimitiveUP(D_D3DPT_TRIANGLESTRIP, 2, strip, sizeof(DrawBackVertex));
  if (colourOnly) ops->SetRenderState(D_D3DRS_COLORWRITEENABLE, kAllChannels);
  EndDeviceScene();
  BeginDeviceScene();
  SetUserDeviceBlendInfo(nullptr, 0);
  SetDeviceZEnable(zEnable);
  SetDeviceRenderTargetOnArea(back.screenSurface, back.drawArea);
  return 0;
}
