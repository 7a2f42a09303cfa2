/*
 * Holds the single DeviceStateCache and the setters that change device state only when the value
 * asked for differs from the cached one. A typical setter tests for the device's calls, skips when
 * the value is equal unless forceResend is set, flushes the vertex batch, then sends and records.
 * The blend, alpha-test and texture setters only record and mark blendDirty or textureDirty;
 * ApplyDeviceBlendState sends those later. The light, material, fog and transform setters also
 * copy values into the vsConstants and psConstants copies, which reach the device only while
 * shaders are in use. Without a device, some setters return -1 and others return 0.
 */
#include "Ombrel.h"
#include "direct3d9/device_state_cache.h"

#include <math.h>
#include <string.h>

#include "direct3d9/core_inputs.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"

namespace {

// Zero-initialised. It is the one instance every setter and GetDeviceStateCache share.
DeviceStateCache cache = {};

// Setting forceResend makes every guarded setter send again even when its cached value matches.
bool Skips(bool equal) { return equal && !cache.forceResend; }

// Expects the device's calls to exist; each caller tests for them first.
long SendRenderState(uint32_t state, uint32_t value) {
  return GetDeviceOps()->SetRenderState(state, value);
}

int ResultOf(long hr) { return hr < 0 ? -1 : 0; }

uint32_t FloatBits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Register row r receives matrix column r, the layout the shader constants take for the matrices.
void TransposeInto(float (*registers)[4], const Matrix44* matrix) {
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) registers[row][column] = matrix->m[column][row];
}

// A row vector times the matrix, with or without its translation row.
D_D3DVECTOR Transform(const D_D3DVECTOR& v, const Matrix44& m, bool translate) {
  D_D3DVECTOR out;
  out.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + (translate ? m.m[3][0] : 0.0f);
  out.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + (translate ? m.m[3][1] : 0.0f);
  out.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + (translate ? m.m[3][2] : 0.0f);
  return out;
}

void ColorTimes(float* out, const D_D3DCOLORVALUE& a, const D_D3DCOLORVALUE& b) {
  out[0] = a.r * b.r;
  out[1] = a.g * b.g;
  out[2] = a.b * b.b;
  out[3] = a.a * b.a;
}

void StoreColor(float* out, const D_D3DCOLORVALUE& c) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Register 10 holds end/range and -1/range, so end/range + d·(-1/range) gives the linear fog
// factor. Example: start 0 and end 100 give 1 and -0.01, so d = 50 yields 0.5. The third value is
// the density.
void UploadFogConstant() {
  float range = cache.fogEnd - cache.fogStart;
  float values[4] = {cache.fogEnd / range, -1.0f / range, cache.fogDensity, 2.7182817f};
  SetVertexShaderConstants(1, 10, values);
}

// Mode 0 is point with no mips, 1 is linear with no mips, and any other mode is anisotropic
// minification with linear mips.
void FilterValues(int mode, int* mag, int* min, int* mip) {
  switch (mode) {
    case 0:
      *mag = D_D3DTEXF_POINT, *min = D_D3DTEXF_POINT, *mip = D_D3DTEXF_NONE;
      break;
    case 1:
      *mag = D_D3DTEXF_LINEAR, *min = D_D3DTEXF_LINEAR, *mip = D_D3DTEXF_NONE;
      break;
    default:
      *mag = D_D3DTEXF_LINEAR, *min = D_D3DTEXF_ANISOTROPIC, *mip = D_D3DTEXF_LINEAR;
      break;
  }
}

// The sampler's cached address array for one coordinate.
int* AddressArray(uint32_t coordinate) {
  if (coordinate == D_D3DSAMP_ADDRESSU) return cache.addressU;
  if (coordinate == D_D3DSAMP_ADDRESSV) return cache.addressV;
  return cache.addressW;
}

// Stage -1 means all eight samplers. The send is skipped only when every stage in range already
// holds the mode. Sends run from last to first, so the result returned is that of stage first.
int SetAddressCoordinate(uint32_t coordinate, int mode, int stage) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  if (stage < -1 || stage > 7) return -1;
  int* modes = AddressArray(coordinate);
  int first = stage < 0 ? 0 : stage;
  int last = stage < 0 ? 7 : stage;
  bool equal = true;
  for (int s = first; s <= last; ++s) equal = equal && modes[s] == mode;
  if (Skips(equal)) return 0;
  FlushVertexBatch();
  long hr = 0;
  for (int s = last; s >= first; --s) {
    hr = ops->SetSamplerState(s, coordinate, mode);
    modes[s] = mode;
  }
  return ResultOf(hr);
}

// Each of the first four lights has three bool registers from 4+3·index: enable, positional (point
// or spot), and spot. Light 1 uses 7, 8 and 9.
void SetLightBools(int index, const D_D3DLIGHT9* light) {
  int values[2] = {light->Type == D_D3DLIGHT_POINT || light->Type == D_D3DLIGHT_SPOT,
                   light->Type == D_D3DLIGHT_SPOT};
  GetDeviceOps()->SetVertexShaderConstantB(5 + 3 * index, values, 2);
}

}  // namespace

DeviceStateCache& GetDeviceStateCache() { return cache; }

int SetDeviceFilterMode(int mode) {
  if (!GetDeviceOps()) return -1;
  if (Skips(mode == cache.filterMode)) return 0;
  FlushVertexBatch();
  if (mode < 0 || mode > 2) return -1;
  int mag, min, mip;
  FilterValues(mode, &mag, &min, &mip);
  DeviceOps* ops = GetDeviceOps();
  // Filters are sent only to the stages the last sent blend state uses, at most eight, and each of
  // mag, min and mip only when it differs.
  for (int s = 0; s < cache.sentBlend.stageCount && s < 8; ++s) {
    if (cache.magFilter[s] != mag || cache.forceResend) {
      ops->SetSamplerState(s, D_D3DSAMP_MAGFILTER, mag);
      cache.magFilter[s] = mag;
    }
    if (cache.minFilter[s] != min || cache.forceResend) {
      ops->SetSamplerState(s, D_D3DSAMP_MINFILTER, min);
      cache.minFilter[s] = min;
    }
    if (cache.mipFilter[s] != mip || cache.forceResend) {
      ops->SetSamplerState(s, D_D3DSAMP_MIPFILTER, mip);
      cache.mipFilter[s] = mip;
    }
  }
  cache.filterMode = mode;
  return 0;
}

int SetDeviceMaxAnisotropy(int value) {
  if (!GetDeviceOps()) return -1;
  if (Skips(value == cache.maxAnisotropy)) return 0;
  FlushVertexBatch();
  // Values below 1 become 1; for example, 0 is sent as 1.
  if (value < 1) value = 1;
  for (int s = 0; s < cache.sentBlend.stageCount && s < 8; ++s) {
    if (cache.stageMaxAnisotropy[s] == value) continue;
    GetDeviceOps()->SetSamplerState(s, D_D3DSAMP_MAXANISOTROPY, value);
    cache.stageMaxAnisotropy[s] = value;
  }
  cache.maxAnisotropy = value;
  return 0;
}

int SetDeviceBlendMode(int mode, int alphaBlendTexture, int colorKey) {
  if (!GetDeviceOps()) return -1;
  if (Skips(mode == cache.drawBlendMode && alphaBlendTexture == cache.alphaBlendTexture &&
            colorKey == cache.colorKey))
    return 0;
  FlushVertexBatch();
  cache.drawBlendMode = mode;
  cache.alphaBlendTexture = alphaBlendTexture;
  cache.colorKey = colorKey;
  // Nothing reaches the device here; the dirty mark makes ApplyDeviceBlendState rebuild the
  // stages.
  cache.blendDirty = 1;
  return 0;
}

int SetDeviceAlphaTestMode(int function, int reference) {
  if (!GetDeviceOps()) return -1;
  if (Skips(function == cache.alphaTestFuncOverride && reference == cache.alphaTestRefOverride))
    return 0;
  FlushVertexBatch();
  cache.alphaTestFuncOverride = function;
  cache.alphaTestRefOverride = reference;
  cache.blendDirty = 1;
  return 0;
}

int SetDeviceTexture(DeviceTexture* texture) {
  if (!GetDeviceOps()) return -1;
  if (Skips(texture == cache.drawTexture)) return 0;
  FlushVertexBatch();
  // Between textured and untextured the stage set itself changes.
  if ((texture == nullptr) != (cache.drawTexture == nullptr)) cache.blendDirty = 1;
  cache.drawTexture = texture;
  cache.textureDirty = 1;
  return 0;
}

int SetDeviceBlendTexture(DeviceTexture* texture, int borderParam, int rangeParam) {
  if (!GetDeviceOps()) return -1;
  // With a null texture, the state counts as equal whenever none is cached, whatever the
  // parameters.
  bool same = texture ? texture == cache.blendTexture && borderParam == cache.blendBorderParam &&
                            rangeParam == cache.blendRangeParam
                      : cache.blendTexture == nullptr;
  if (Skips(same)) return 0;
  FlushVertexBatch();
  cache.blendTexture = texture;
  // -1 keeps a parameter's cached value. For example, (t, -1, 64) keeps the border and sets the
  // range to 64.
  if (borderParam != -1) cache.blendBorderParam = borderParam;
  if (rangeParam != -1) cache.blendRangeParam = rangeParam;
  cache.blendDirty = 1;
  return 0;
}

// Stores the size and its reciprocals only, with no device test and no flush.
void SetDeviceBlendTextureSize(int width, int height) {
  cache.blendTextureWidth = static_cast<float>(width);
  cache.blendTextureHeight = static_cast<float>(height);
  cache.blendTextureInvWidth = 1.0f / width;
  cache.blendTextureInvHeight = 1.0f / height;
}

void SetDeviceColor(uint32_t argb) { cache.deviceColor = argb; }

int SetDeviceZEnable(int flag) {
  if (!GetDeviceOps()) return -1;
  if (Skips(flag == cache.zEnable)) return 0;
  FlushVertexBatch();
  SendRenderState(D_D3DRS_ZENABLE, flag == 1 ? D_D3DZB_TRUE : D_D3DZB_FALSE);
  cache.zEnable = flag;
  return 0;
}

int SetDeviceZWriteEnable(int value) {
  if (!GetDeviceOps()) return -1;
  if (Skips(value == cache.zWriteEnable)) return 0;
  FlushVertexBatch();
  SendRenderState(D_D3DRS_ZWRITEENABLE, value);
  cache.zWriteEnable = value;
  return 0;
}

int SetDeviceZFunc(int function) {
  if (!GetDeviceOps()) return -1;
  if (Skips(function == cache.zFunc)) return 0;
  FlushVertexBatch();
  SendRenderState(D_D3DRS_ZFUNC, function);
  cache.zFunc = function;
  return 0;
}

int SetDeviceDepthBias(uint32_t bits) {
  if (!GetDeviceOps()) return -1;
  if (Skips(bits == cache.depthBias)) return 0;
  FlushVertexBatch();
  SendRenderState(D_D3DRS_DEPTHBIAS, bits);
  cache.depthBias = bits;
  return 0;
}

int SetDeviceDiffuseSource(int flag) {
  if (!GetDeviceOps()) return 0;
  if (Skips(flag == cache.diffuseFromVertex)) return 0;
  FlushVertexBatch();
  cache.diffuseFromVertex = flag;
  return ResultOf(
      SendRenderState(D_D3DRS_DIFFUSEMATERIALSOURCE, flag ? D_D3DMCS_COLOR1 : D_D3DMCS_MATERIAL));
}

int SetDeviceSpecularSource(int flag) {
  if (!GetDeviceOps()) return 0;
  if (Skips(flag == cache.specularFromVertex)) return 0;
  FlushVertexBatch();
  cache.specularFromVertex = flag;
  return ResultOf(
      SendRenderState(D_D3DRS_SPECULARMATERIALSOURCE, flag ? D_D3DMCS_COLOR2 : D_D3DMCS_MATERIAL));
}

int SetDeviceCullMode(int mode) {
  if (!GetDeviceOps()) return 0;
  if (Skips(mode == cache.cullMode)) return 0;
  FlushVertexBatch();
  // Mode 0 is no culling, 2 is clockwise, and any other value is counter-clockwise.
  int value = mode == 0 ? D_D3DCULL_NONE : mode == 2 ? D_D3DCULL_CW : D_D3DCULL_CCW;
  SendRenderState(D_D3DRS_CULLMODE, value);
  cache.cullMode = mode;
  return 0;
}

// Sets U, V and W together, and skips only when every stage in range already holds the mode on all
// three. The result returned is that of stage first's W send.
int SetDeviceTextureAddress(int mode, int stage) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  if (stage < -1 || stage > 7) return -1;
  int first = stage < 0 ? 0 : stage;
  int last = stage < 0 ? 7 : stage;
  bool equal = true;
  for (int s = first; s <= last; ++s)
    equal = equal && cache.addressU[s] == mode && cache.addressV[s] == mode &&
            cache.addressW[s] == mode;
  if (Skips(equal)) return 0;
  FlushVertexBatch();
  long hr = 0;
  for (int s = last; s >= first; --s) {
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSU, mode);
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSV, mode);
    hr = ops->SetSamplerState(s, D_D3DSAMP_ADDRESSW, mode);
    cache.addressU[s] = cache.addressV[s] = cache.addressW[s] = mode;
  }
  return ResultOf(hr);
}

int SetDeviceTextureAddressU(int mode, int stage) {
  return SetAddressCoordinate(D_D3DSAMP_ADDRESSU, mode, stage);
}
int SetDeviceTextureAddressV(int mode, int stage) {
  return SetAddressCoordinate(D_D3DSAMP_ADDRESSV, mode, stage);
}
int SetDeviceTextureAddressW(int mode, int stage) {
  return SetAddressCoordinate(D_D3DSAMP_ADDRESSW, mode, stage);
}

// Stage -1 sends to stages 0–3 with no cache test. Stages 8 and above do nothing. The cache is
// updated even without a device.
int SetDeviceTextureTransform(int stage, int flag, const Matrix44* matrix) {
  DeviceOps* ops = GetDeviceOps();
  if (stage >= 8) return 0;
  if (stage < 0) {
    FlushVertexBatch();
    for (int s = 0; s < 4; ++s) {
      if (ops && flag == 1) {
        ops->SetTextureStageState(s, D_D3DTSS_TEXTURETRANSFORMFLAGS, D_D3DTTFF_COUNT3);
        ops->SetTransform(D_D3DTS_TEXTURE0 + s, matrix);
      } else if (ops) {
        ops->SetTextureStageState(s, D_D3DTSS_TEXTURETRANSFORMFLAGS, D_D3DTTFF_DISABLE);
      }
      cache.textureTransformFlag[s] = flag;
      cache.textureMatrix[s] = *matrix;
    }
    return 0;
  }
  // A stage already off and asked off costs nothing.
  if (cache.textureTransformFlag[stage] == 0 && flag == 0) return 0;
  FlushVertexBatch();
  if (ops && flag == 1) {
    // Flag 1 switches the stage's transform flags on only when they were off, and sends the matrix
    // every time. Any other flag disables the transform.
    if (cache.textureTransformFlag[stage] == 0)
      ops->SetTextureStageState(stage, D_D3DTSS_TEXTURETRANSFORMFLAGS, D_D3DTTFF_COUNT3);
    ops->SetTransform(D_D3DTS_TEXTURE0 + stage, matrix);
  } else if (ops) {
    ops->SetTextureStageState(stage, D_D3DTSS_TEXTURETRANSFORMFLAGS, D_D3DTTFF_DISABLE);
  }
  cache.textureTransformFlag[stage] = flag;
  cache.textureMatrix[stage] = *matrix;
  return 0;
}

int SetDeviceFogEnable(int flag) {
  if (!GetDeviceOps()) return 0;
  if (Skips(flag == cache.fogEnable)) return 0;
  FlushVertexBatch();
  cache.fogEnable = flag;
  return ResultOf(SendRenderState(D_D3DRS_FOGENABLE, flag));
}

int SetDeviceFogMode(int mode) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  if (Skips(mode == cache.fogMode)) return 0;
  FlushVertexBatch();
  cache.fogMode = mode;
  if (GetDirect3DState().shadersInUse) {
    // The values are FOGVERTEXMODE numbers. Bools 0–3 hold linear (3), exp (1), exp2 (2) and "any
    // fog"; for example, mode 3 gives {1, 0, 0, 1}.
    int values[4] = {mode == 3, mode == 1, mode == 2, mode != 0};
    ops->SetVertexShaderConstantB(0, values, 4);
  }
  return ResultOf(SendRenderState(D_D3DRS_FOGVERTEXMODE, mode));
}

int SetDeviceFogColor(uint32_t color) {
  if (!GetDeviceOps()) return 0;
  if (Skips(color == cache.fogColor)) return 0;
  FlushVertexBatch();
  cache.fogColor = color;
  return ResultOf(SendRenderState(D_D3DRS_FOGCOLOR, color));
}

int SetDeviceFogRange(float start, float end) {
  if (!GetDeviceOps()) return 0;
  // No whole-call skip: the batch is flushed on every call. When both ends change, the fog
  // constant is uploaded twice, first with the new start and the old end.
  FlushVertexBatch();
  if (start != cache.fogStart || cache.forceResend == 1) {
    cache.fogStart = start;
    SendRenderState(D_D3DRS_FOGSTART, FloatBits(start));
    UploadFogConstant();
  }
  if (end != cache.fogEnd || cache.forceResend == 1) {
    cache.fogEnd = end;
    SendRenderState(D_D3DRS_FOGEND, FloatBits(end));
    UploadFogConstant();
  }
  return 0;
}

int SetDeviceFogDensity(float density) {
  if (!GetDeviceOps()) return 0;
  if (density == cache.fogDensity && cache.forceResend == 0) return 0;
  FlushVertexBatch();
  cache.fogDensity = density;
  UploadFogConstant();
  return ResultOf(SendRenderState(D_D3DRS_FOGDENSITY, FloatBits(density)));
}

int SetDeviceLighting(int flag) {
  if (!GetDeviceOps()) return 0;
  if (Skips(flag == cache.lightingEnable)) return 0;
  cache.lightingEnable = flag;
  return ResultOf(SendRenderState(D_D3DRS_LIGHTING, flag));
}

// Points each blend stage back at its own coordinate set; for example, stage 2 reads set 2.
int ResetDeviceTexCoordIndexes() {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  for (int s = 0; s < kBlendStageCount; ++s) {
    if (cache.sentBlend.stages[s].texCoordIndex == s && !cache.forceResend) continue;
    ops->SetTextureStageState(s, D_D3DTSS_TEXCOORDINDEX, s);
    cache.sentBlend.stages[s].texCoordIndex = s;
  }
  return 0;
}

// The world transform is not cached, so it is sent on every call.
int SetDeviceWorldTransform(const Matrix44* matrix) {
  if (GetDeviceOps()) GetDeviceOps()->SetTransform(D_D3DTS_WORLD, matrix);
  return 0;
}

int SetDeviceViewTransform(const Matrix44* matrix) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  ops->SetTransform(D_D3DTS_VIEW, matrix);
  float registers[4][4];
  TransposeInto(registers, matrix);
  // The view matrix goes transposed into registers 6–9. Light i's position and direction go to
  // 14+7i and 15+7i; for example, light 1 uses 21 and 22.
  SetVertexShaderConstants(4, 6, &registers[0][0]);
  // Light positions follow the core's view; directions the one given.
  const Matrix44& coreView = GetDeviceCoreInputs().view;
  for (int i = 0; i < 4; ++i) {
    const D_D3DLIGHT9& light = cache.lights[i];
    D_D3DVECTOR position = Transform(light.Position, coreView, true);
    D_D3DVECTOR direction = Transform(light.Direction, *matrix, false);
    float values[2][4] = {{position.x, position.y, position.z, 1.0f},
                          {direction.x, direction.y, direction.z, 0.0f}};
    SetVertexShaderConstants(2, 14 + 7 * i, &values[0][0]);
  }
  return 0;
}

int SetDeviceProjectionTransform(const Matrix44* matrix) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  ops->SetTransform(D_D3DTS_PROJECTION, matrix);
  float registers[4][4];
  TransposeInto(registers, matrix);
  // The projection matrix goes transposed into registers 2–5.
  SetVertexShaderConstants(4, 2, &registers[0][0]);
  return 0;
}

void SetVertexShaderConstants(int count, int first, const float* values) {
  // A block reaching past the constant count is ignored entirely. Example: seven registers from 14
  // need 21 ≤ kVertexConstantCount. The copy is always kept, so it is current whenever shaders are
  // used.
  if (first < 0 || count <= 0 || first + count > kVertexConstantCount) return;
  memcpy(cache.vsConstants[first], values, sizeof(float) * 4 * count);
  DeviceOps* ops = GetDeviceOps();
  if (ops && GetDirect3DState().shadersInUse) ops->SetVertexShaderConstantF(first, values, count);
}

void SetPixelShaderConstants(int count, int first, const float* values) {
  if (first < 0 || count <= 0 || first + count > kPixelConstantCount) return;
  memcpy(cache.psConstants[first], values, sizeof(float) * 4 * count);
  DeviceOps* ops = GetDeviceOps();
  if (ops && GetDirect3DState().shadersInUse) ops->SetPixelShaderConstantF(first, values, count);
}

int SetDeviceViewport(const D_D3DVIEWPORT9* viewport) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  // Only position and size are compared; a change in MinZ or MaxZ alone is skipped.
  const D_D3DVIEWPORT9& cached = cache.viewport;
  if (Skips(viewport->X == cached.X && viewport->Y == cached.Y &&
            viewport->Width == cached.Width && viewport->Height == cached.Height))
    return 0;
  FlushVertexBatch();
  // The scene is ended before the viewport changes. On failure the cache keeps the old viewport.
  EndDeviceScene();
  long hr = ops->SetViewport(viewport);
  if (hr < 0) {
    AppendLogFormat("ビューポートのセットに失敗しました ErrorCode %x\n", static_cast<unsigned>(hr));
    return -1;
  }
  cache.viewport = *viewport;
  return 0;
}

int SetDeviceViewportRect(int x1, int y1, int x2, int y2) {
  // Corners become origin and size with depth 0 to 1; for example, (10, 20, 110, 220) gives 10,
  // 20, 100, 200.
  D_D3DVIEWPORT9 viewport = {static_cast<uint32_t>(x1), static_cast<uint32_t>(y1),
                             static_cast<uint32_t>(x2 - x1), static_cast<uint32_t>(y2 - y1),
                             0.0f, 1.0f};
  return SetDeviceViewport(&viewport);
}

int SetDeviceScissorRect(const IntRect* rect) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  const IntRect& cached = cache.scissor;
  if (Skips(rect->left == cached.left && rect->top == cached.top && rect->right == cached.right &&
            rect->bottom == cached.bottom))
    return 0;
  FlushVertexBatch();
  EndDeviceScene();
  ops->SetScissorRect(rect);
  cache.scissor = *rect;
  return 0;
}

int SetDeviceRenderTarget(DeviceSurface* surface) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  if (Skips(surface == cache.renderTarget)) return 0;
  FlushVertexBatch();
  ops->SetRenderTarget(0, surface);
  cache.renderTarget = surface;
  int width = 0, height = 0;
  ops->GetSurfaceSize(surface, &width, &height);
  // A new target resets the viewport to the whole surface, as GetSurfaceSize reports it.
  D_D3DVIEWPORT9 viewport = {0, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                             0.0f, 1.0f};
  SetDeviceViewport(&viewport);
  return 0;
}

int SetDeviceLight(int index, const D_D3DLIGHT9* light) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  FlushVertexBatch();
  // Every light within kDeviceLightCount is cached. Only the first four are mirrored into
  // constants.
  if (index >= 0 && index < kDeviceLightCount) cache.lights[index] = *light;
  if (index >= 0 && index < 4) {
    const Matrix44& view = GetDeviceCoreInputs().view;
    D_D3DVECTOR position = Transform(light->Position, view, true);
    D_D3DVECTOR direction = Transform(light->Direction, view, false);
    float halfPhi = cosf(light->Phi * 0.5f);
    float halfTheta = cosf(light->Theta * 0.5f);
    // Vertex registers 14+7i to 20+7i hold position, direction, the three colours, then range²,
    // falloff and attenuations 0 and 1, then attenuation 2, cos(phi/2) and 1/(cos(theta/2) −
    // cos(phi/2)).
    float registers[7][4] = {
        {position.x, position.y, position.z, 1.0f},
        {direction.x, direction.y, direction.z, 0.0f},
        {},
        {},
        {},
        {light->Range * light->Range, light->Falloff, light->Attenuation0, light->Attenuation1},
        {light->Attenuation2, halfPhi, 1.0f / (halfTheta - halfPhi), 0.0f}};
    StoreColor(registers[2], light->Diffuse);
    StoreColor(registers[3], light->Specular);
    StoreColor(registers[4], light->Ambient);
    SetVertexShaderConstants(7, 14 + 7 * index, &registers[0][0]);
    // The pixel shader receives only the diffuse, specular and ambient colours, at 9+3i; light 0
    // uses 9–11.
    SetPixelShaderConstants(3, 9 + 3 * index, &registers[2][0]);
    UploadAmbientShaderConstants();
    SetLightBools(index, light);
  }
  return ResultOf(ops->SetLight(index, light));
}

int EnableDeviceLight(int index, int flag) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  FlushVertexBatch();
  if (index >= 0 && index < kDeviceLightCount) {
    cache.lightEnabled[index] = flag;
    // highestLight bounds the ambient loop. Disabling the highest light walks down to the next
    // enabled one, stopping at 0. Example: with lights 0 and 3 on, turning off 3 gives 0.
    if (flag == 1) {
      if (index > cache.highestLight) cache.highestLight = index;
    } else if (index == cache.highestLight) {
      int highest = index;
      while (highest > 0 && !cache.lightEnabled[highest]) --highest;
      cache.highestLight = highest;
    }
    UploadAmbientShaderConstants();
    if (GetDirect3DState().shadersInUse && index < 4) {
      int value = flag;
      ops->SetVertexShaderConstantB(4 + 3 * index, &value, 1);
    }
  }
  return ResultOf(ops->LightEnable(index, flag));
}

int SetDeviceMaterial(const D_D3DMATERIAL9* material) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  // Any byte difference in the material counts as a change.
  if (Skips(memcmp(material, &cache.material, sizeof *material) == 0)) return 0;
  FlushVertexBatch();
  cache.material = *material;
  float registers[3][4] = {{}, {}, {material->Power, 0.0f, 0.0f, 0.0f}};
  StoreColor(registers[0], material->Diffuse);
  StoreColor(registers[1], material->Specular);
  // Diffuse, specular and power go to vertex registers 11–13 and pixel registers 2–4.
  SetVertexShaderConstants(3, 11, &registers[0][0]);
  SetPixelShaderConstants(3, 2, &registers[0][0]);
  UploadAmbientShaderConstants();
  return ResultOf(ops->SetMaterial(material));
}

int SetDeviceAmbientColor(uint32_t argb) {
  if (!GetDeviceOps()) return 0;
  FlushVertexBatch();
  // Example: 0x80FF0000 gives r 1, g 0, b 0 and a 128/255.
  cache.ambient.r = ((argb >> 16) & 0xFF) / 255.0f;
  cache.ambient.g = ((argb >> 8) & 0xFF) / 255.0f;
  cache.ambient.b = (argb & 0xFF) / 255.0f;
  cache.ambient.a = ((argb >> 24) & 0xFF) / 255.0f;
  UploadAmbientShaderConstants();
  return ResultOf(SendRenderState(D_D3DRS_AMBIENT, argb));
}

// For each enabled light among the first four, up to highestLight, the light's ambient times the
// material's ambient goes into its block's ambient slot (18+7i) and pixel register 11+3i. The
// scene ambient times the material ambient, plus the emissive colour, goes to register 1 of both.
void UploadAmbientShaderConstants() {
  for (int i = 0; i <= cache.highestLight && i < 4; ++i) {
    if (!cache.lightEnabled[i]) continue;
    float value[4];
    ColorTimes(value, cache.lights[i].Ambient, cache.material.Ambient);
    SetVertexShaderConstants(1, 18 + 7 * i, value);
    SetPixelShaderConstants(1, 11 + 3 * i, value);
  }
  float scene[4];
  ColorTimes(scene, cache.ambient, cache.material.Ambient);
  const D_D3DCOLORVALUE& emissive = cache.material.Emissive;
  scene[0] += emissive.r;
  scene[1] += emissive.g;
  scene[2] += emissive.b;
  scene[3] += emissive.a;
  SetVertexShaderConstants(1, 1, scene);
  SetPixelShaderConstants(1, 1, scene);
}

// No flush and no cache test: both shaders are cleared at once.
void UnsetDeviceShaders() {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return;
  ops->SetVertexShader(nullptr);
  ops->SetPixelShader(nullptr);
  cache.vertexShader = nullptr;
  cache.vertexDeclaration = nullptr;
  cache.pixelShader = nullptr;
}

void SendDeviceFvf(uint32_t fvf) {
  // Expects the device's calls to exist. A cached FVF of 0 makes the next nonzero FVF be sent.
  if (cache.fvf == fvf) return;
  GetDeviceOps()->SetFVF(fvf);
  cache.fvf = fvf;
}

// Clears only pointers to objects of the released device and the FVF. The cached render states
// stay as they were.
void ForgetDeviceObjects() {
  cache.renderTarget = nullptr;
  cache.drawTexture = nullptr;
  cache.blendTexture = nullptr;
  cache.volumeTexture = nullptr;
  for (BlendStageRecord& stage : cache.sentBlend.stages) stage.texture = nullptr;
  cache.vertexShader = nullptr;
  cache.pixelShader = nullptr;
  cache.vertexDeclaration = nullptr;
  cache.fvf = 0;
}
