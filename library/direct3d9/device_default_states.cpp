/*
 * Sets up and re-sends the Direct3D 9 device's fixed-function state while keeping DeviceStateCache
 * as the record of what the device holds. InitializeDeviceStates fills sampler defaults, sends a
 * table of render states, resets every cached field, and then pushes them through
 * ResendBasicDeviceStates. It ends by opening a scene and queuing one point.
 * ResendBasicDeviceStates and ResendAllDeviceStates raise cache.forceResend around the Set*
 * helpers so they send cached values. ResetDeviceDefaultStates flushes the vertex batch before
 * restoring addressing, texture coordinate indexes and shader constants, and unbinding shaders.
 */
#include "direct3d9/device_default_states.h"

#include <string.h>

#include "direct3d9/blend_apply.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_handles.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_prepare.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"

namespace {

// Render states take 32-bit words, so float states such as FOGSTART and FOGEND pass their bit
// pattern; memcpy reads the bytes without breaking aliasing rules.
uint32_t FloatBits(float value) {
  uint32_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Filter modes 0, 1 and 2 map to point, linear and anisotropic for the mag, min and mip filters of
// all 8 stages. Any other mode, such as 3, returns without touching the arrays.
void SetInitialFilters(DeviceStateCache& cache) {
  int filter;
  switch (cache.filterMode) {
    case 0:
      filter = D_D3DTEXF_POINT;
      break;
    case 1:
      filter = D_D3DTEXF_LINEAR;
      break;
    case 2:
      filter = D_D3DTEXF_ANISOTROPIC;
      break;
    default:
      return;
  }
  for (int s = 0; s < 8; ++s) cache.magFilter[s] = cache.minFilter[s] = cache.mipFilter[s] = filter;
}

// The zeroed record is then filled per stage with disabled colour and alpha ops over texture and
// diffuse arguments. ApplyDeviceBlendState compares against this record, so it starts from these
// values.
void SetDefaultBlendSent(DeviceBlendInfo& sent) {
  memset(&sent, 0, sizeof sent);
  for (BlendStageRecord& stage : sent.stages) {
    stage.texture = nullptr;
    stage.resultToTemp = 0;
    stage.alphaArg1 = D_D3DTA_TEXTURE;
    stage.alphaArg2 = D_D3DTA_DIFFUSE;
    stage.alphaOp = D_D3DTOP_DISABLE;
    stage.colorArg1 = D_D3DTA_TEXTURE;
    stage.colorArg2 = D_D3DTA_DIFFUSE;
    stage.colorOp = D_D3DTOP_DISABLE;
  }
}

}  // namespace

// Returns 0 both on success and when no device ops exist.
int InitializeDeviceStates() {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  DeviceStateCache& cache = GetDeviceStateCache();
  Direct3DState& state = GetDirect3DState();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  const DeviceScreen screen = ReadDeviceScreen();

  // An address mode of 0 counts as unset and becomes clamp in the shared inputs. The cache copies
  // these inputs further down.
  InitializeVertexBatch();
  for (int s = 0; s < 8; ++s) {
    if (inputs.addressU[s] == 0) inputs.addressU[s] = D_D3DTADDRESS_CLAMP;
    if (inputs.addressV[s] == 0) inputs.addressV[s] = D_D3DTADDRESS_CLAMP;
    if (inputs.addressW[s] == 0) inputs.addressW[s] = D_D3DTADDRESS_CLAMP;
  }
  // Runs before cache.filterMode is overwritten with 3 below, so it uses whatever mode the cache
  // already held.
  SetInitialFilters(cache);
  for (int s = 0; s < 8; ++s) {
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSU, inputs.addressU[s]);
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSV, inputs.addressV[s]);
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSW, inputs.addressW[s]);
    ops->SetSamplerState(s, D_D3DSAMP_MAGFILTER, cache.magFilter[s]);
    ops->SetSamplerState(s, D_D3DSAMP_MINFILTER, cache.minFilter[s]);
    ops->SetSamplerState(s, D_D3DSAMP_MIPFILTER, cache.mipFilter[s]);
    // Only recorded, not sent; each stage's anisotropy starts at 1.
    cache.stageMaxAnisotropy[s] = 1;
  }
  const struct {
    uint32_t state;
    uint32_t value;
  } renderStates[] = {
      {D_D3DRS_CULLMODE, D_D3DCULL_NONE},
      {D_D3DRS_LIGHTING, 1},
      {D_D3DRS_SHADEMODE, D_D3DSHADE_FLAT},
      {D_D3DRS_DITHERENABLE, 0},
      {D_D3DRS_SPECULARENABLE, 1},
      {D_D3DRS_AMBIENTMATERIALSOURCE, D_D3DMCS_MATERIAL},
      {D_D3DRS_NORMALIZENORMALS, 1},
      {D_D3DRS_FOGENABLE, 0},
      {D_D3DRS_FOGVERTEXMODE, D_D3DFOG_NONE},
      {D_D3DRS_FOGCOLOR, 0},
      {D_D3DRS_FOGSTART, FloatBits(0.0f)},
      {D_D3DRS_FOGEND, FloatBits(1.0f)},
  };
  // Sent in table order, straight to the device, without going through the cache.
  for (const auto& entry : renderStates) ops->SetRenderState(entry.state, entry.value);
  // Reads back the device's material so later resends restore exactly this material.
  ops->GetMaterial(&cache.material);

  cache.renderTarget = AsHandle(state.backBuffer);
  // Full-screen viewport with depth range 0 to 1; for example, a 640 x 480 screen gives {0, 0,
  // 640, 480, 0, 1}.
  cache.viewport = {0, 0, static_cast<uint32_t>(screen.width),
                    static_cast<uint32_t>(screen.height), 0.0f, 1.0f};
  cache.deviceColor = 0xFFFFFFFF;
  cache.drawTexture = cache.blendTexture = nullptr;
  // The graph table starts empty with the graphics system.
  cache.whiteGraph = 0;
  SetDefaultBlendSent(cache.sentBlend);
  // No filter mode: the first SetDeviceFilterMode always reaches the device.
  cache.filterMode = 3;
  cache.maxAnisotropy = 1;
  cache.zEnable = 1;
  cache.zWriteEnable = 0;
  cache.zFunc = D_D3DCMP_LESSEQUAL;
  cache.depthBias = 0;
  cache.shadeMode = D_D3DSHADE_FLAT;
  cache.fillMode = D_D3DFILL_SOLID;
  cache.cullMode = 0;
  for (int s = 0; s < 8; ++s) {
    cache.addressU[s] = inputs.addressU[s];
    cache.addressV[s] = inputs.addressV[s];
    cache.addressW[s] = inputs.addressW[s];
  }
  cache.fogEnable = cache.fogMode = 0;
  cache.fogColor = 0;
  cache.fogStart = 0.0f;
  cache.fogEnd = 1.0f;
  cache.lightingEnable = 1;
  cache.specularEnable = 1;
  cache.colorModulate = cache.alphaModulate = 0;
  state.inScene = 0;
  cache.drawBlendMode = 0;
  cache.blendBorderParam = -1;
  cache.alphaBlendTexture = 0;
  cache.alphaTestFuncOverride = -1;
  cache.alphaTestRefOverride = 0;
  cache.colorKey = 0;
  cache.keyedTextureOpaque = 0;
  // blendDirty is 1 and textureDirty is 0, so the check after PrepareDeviceDraw applies the blend
  // state once.
  cache.blendDirty = 1;
  cache.textureDirty = 0;
  cache.suppressDraw = 0;

  // The cache must be fully reset before this resend, because it sends cached values.
  ResendBasicDeviceStates();
  BeginDeviceScene();
  // Prepares a draw with no image flags, no texture and flags 0.
  PrepareDeviceDraw(nullptr, nullptr, 0);
  if (cache.blendDirty || cache.textureDirty) ApplyDeviceBlendState(nullptr, 1, 0);
  // One point at the top-left corner stays queued for the next flush.
  uint8_t* vertex = AppendBatchVertices(D_D3DPT_POINTLIST, 1);
  // Only x, y and z are written (bytes 0 to 11) before the vertex is committed.
  const float zero = 0.0f;
  memcpy(vertex, &zero, 4);
  memcpy(vertex + 4, &zero, 4);
  memcpy(vertex + 8, &zero, 4);
  CommitBatchVertices(1);
  return 0;
}

// Does nothing without device ops. Viewport, scissor and material are copied to locals before
// being passed to their setters.
void ResendBasicDeviceStates() {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return;
  DeviceStateCache& cache = GetDeviceStateCache();
  cache.forceResend = 1;
  D_D3DVIEWPORT9 viewport = cache.viewport;
  SetDeviceViewport(&viewport);
  IntRect scissor = cache.scissor;
  SetDeviceScissorRect(&scissor);
  // Runs inside the forceResend window and flushes any queued vertices first.
  ResetDeviceDefaultStates();
  SetDeviceFilterMode(cache.filterMode);
  ApplyDeviceBlendState(nullptr, 1, 0);
  SetDeviceZEnable(cache.zEnable);
  SetDeviceZWriteEnable(cache.zWriteEnable);
  SetDeviceZFunc(cache.zFunc);
  SetDeviceDepthBias(cache.depthBias);
  ops->SetRenderState(D_D3DRS_FILLMODE, cache.fillMode);
  SetDeviceCullMode(cache.cullMode);
  ops->SetRenderState(D_D3DRS_SHADEMODE, cache.shadeMode);
  D_D3DMATERIAL9 material = cache.material;
  SetDeviceMaterial(&material);
  ops->SetRenderState(D_D3DRS_SPECULARENABLE, cache.specularEnable);
  SetDeviceDiffuseSource(cache.diffuseFromVertex);
  SetDeviceSpecularSource(cache.specularFromVertex);
  // Cleared last, so every call above sees forceResend set.
  cache.forceResend = 0;
}

// Returns -1 without device ops, otherwise 0. Only stages 0 to 3 are touched here, and only their
// U and V addressing.
int ResetDeviceDefaultStates() {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  DeviceStateCache& cache = GetDeviceStateCache();
  FlushVertexBatch();
  for (int s = 0; s < 4; ++s) {
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSU, cache.addressU[s]);
    ops->SetSamplerState(s, D_D3DSAMP_ADDRESSV, cache.addressV[s]);
  }
  // Stages 0 and 3 read coordinate set 0, stages 1 and 2 read set 1. sentBlend is updated to
  // match, so blend application treats these as already sent.
  const int texCoordIndexes[4] = {0, 1, 1, 0};
  for (int s = 0; s < 4; ++s) {
    ops->SetTextureStageState(s, D_D3DTSS_TEXCOORDINDEX, texCoordIndexes[s]);
    cache.sentBlend.stages[s].texCoordIndex = texCoordIndexes[s];
  }
  // RESULTARG is reset only when tssTempRegister is set.
  if (GetDirect3DState().tssTempRegister) {
    for (int s = 0; s < 4; ++s) {
      ops->SetTextureStageState(s, D_D3DTSS_RESULTARG, D_D3DTA_CURRENT);
      cache.sentBlend.stages[s].resultToTemp = 0;
    }
  }
  ops->SetRenderState(D_D3DRS_SHADEMODE, cache.shadeMode);
  ops->SetRenderState(D_D3DRS_LIGHTING, cache.lightingEnable);
  ops->SetRenderState(D_D3DRS_CULLMODE, D_D3DCULL_NONE);
  ops->SetRenderState(D_D3DRS_DITHERENABLE, 0);
  // Fixed constant vectors {0,1,0,0} and {0,0.5,1,2} for the vertex and pixel shaders.
  const float vertexValue[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  const float pixelValue[4] = {0.0f, 0.5f, 1.0f, 2.0f};
  SetVertexShaderConstants(1, 0, vertexValue);
  SetPixelShaderConstants(1, 0, pixelValue);
  // Shaders are unbound only if one is cached. Clearing the vertex shader also drops the cached
  // declaration.
  if (cache.vertexShader) {
    ops->SetVertexShader(nullptr);
    cache.vertexShader = nullptr;
    cache.vertexDeclaration = nullptr;
  }
  if (cache.pixelShader) {
    ops->SetPixelShader(nullptr);
    cache.pixelShader = nullptr;
  }
  cache.fvf = 0;
  cache.shaderWord1 = cache.shaderWord2 = 0;
  return 0;
}

// Rebuilds device state from the cache and the shared inputs. Returns -1 without device ops.
int ResendAllDeviceStates() {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  DeviceStateCache& cache = GetDeviceStateCache();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  ops->SetRenderState(D_D3DRS_DITHERENABLE, 0);
  cache.forceResend = 1;
  cache.drawTexture = nullptr;
  // Vertices pending from the old device are dropped.
  cache.batch.count = 0;
  cache.batch.writePointer = cache.batch.buffers[cache.batch.kind][cache.batch.type];

  // Blend mode is applied both before and after the cull and filter modes.
  SetDeviceBlendMode(cache.drawBlendMode, cache.alphaBlendTexture, cache.colorKey);
  SetDeviceCullMode(cache.cullMode);
  SetDeviceFilterMode(cache.filterMode);
  SetDeviceBlendMode(cache.drawBlendMode, cache.alphaBlendTexture, cache.colorKey);
  ops->SetRenderState(D_D3DRS_SHADEMODE, cache.shadeMode);
  SetDeviceMaxAnisotropy(cache.maxAnisotropy);
  SetDeviceCullMode(cache.cullMode);
  // Unlike ResetDeviceDefaultStates, all 8 stages get U, V and W addressing.
  for (int s = 0; s < 8; ++s) {
    SetDeviceTextureAddressU(cache.addressU[s], s);
    SetDeviceTextureAddressV(cache.addressV[s], s);
    SetDeviceTextureAddressW(cache.addressW[s], s);
  }
  for (int s = 0; s < 8; ++s) {
    // Copied so the setter gets a local matrix.
    Matrix44 matrix = cache.textureMatrix[s];
    SetDeviceTextureTransform(s, cache.textureTransformFlag[s], &matrix);
  }
  ops->SetRenderState(D_D3DRS_FOGENABLE, cache.fogEnable);
  SetDeviceFogMode(cache.fogMode);
  ops->SetRenderState(D_D3DRS_FOGCOLOR, cache.fogColor);
  SetDeviceFogRange(cache.fogStart, cache.fogEnd);
  SetDeviceFogDensity(cache.fogDensity);
  // Only a zEnable of exactly 1 sends 1; any other value sends 0. ResendBasicDeviceStates later
  // passes the raw value to SetDeviceZEnable.
  ops->SetRenderState(D_D3DRS_ZENABLE, cache.zEnable == 1 ? 1 : 0);
  ops->SetRenderState(D_D3DRS_ZWRITEENABLE, cache.zWriteEnable);
  ops->SetRenderState(D_D3DRS_ZFUNC, cache.zFunc);
  ops->SetRenderState(D_D3DRS_DEPTHBIAS, cache.depthBias);
  ops->SetRenderState(D_D3DRS_FILLMODE, cache.fillMode);

  DeviceCoreHooks& hooks = inputs.hooks;
  // Queued vertices are flushed before each transform change, so they draw under the old matrices.
  // The world transform is sent only when hardwareActive is set.
  FlushVertexBatch();
  hooks.updateCombinedMatrices();
  if (GetDirect3DState().hardwareActive) ops->SetTransform(D_D3DTS_WORLD, &inputs.world);
  FlushVertexBatch();
  hooks.updateCombinedMatrices();
  SetDeviceViewTransform(&inputs.view);
  hooks.setProjectionMatrix(&inputs.projection);
  hooks.setViewportMatrix(&inputs.viewportMatrix);

  D_D3DMATERIAL9 material = cache.material;
  SetDeviceMaterial(&material);
  ops->SetRenderState(D_D3DRS_SPECULARENABLE, cache.specularEnable);
  ops->SetRenderState(D_D3DRS_DIFFUSEMATERIALSOURCE,
                      cache.diffuseFromVertex ? D_D3DMCS_COLOR1 : D_D3DMCS_MATERIAL);
  ops->SetRenderState(D_D3DRS_SPECULARMATERIALSOURCE,
                      cache.specularFromVertex ? D_D3DMCS_COLOR2 : D_D3DMCS_MATERIAL);
  // Rounded, so that each channel comes back exactly as it was set.
  auto channel = [](float value) { return static_cast<uint32_t>(static_cast<int>(value * 255.0f + 0.5f)); };
  // Packs ARGB from the top byte down. For example, a=1, r=0.5, g=0, b=0 gives 255, 128, 0, 0,
  // that is 0xFF800000.
  uint32_t ambient = channel(cache.ambient.a) << 24 | channel(cache.ambient.r) << 16 |
                     channel(cache.ambient.g) << 8 | channel(cache.ambient.b);
  SetDeviceAmbientColor(ambient);
  ops->SetRenderState(D_D3DRS_LIGHTING, cache.lightingEnable);
  // Lights whose Type is 0 are skipped: they are neither set nor enabled.
  for (int i = 0; i < kDeviceLightCount; ++i) {
    if (cache.lights[i].Type == 0) continue;
    D_D3DLIGHT9 light = cache.lights[i];
    SetDeviceLight(i, &light);
    EnableDeviceLight(i, cache.lightEnabled[i]);
  }
  const IntRect& area = inputs.drawArea;
  // The viewport spans drawArea. For example, left 10, top 20, right 650, bottom 500 gives {10,
  // 20, 640, 480, 0, 1}.
  D_D3DVIEWPORT9 viewport = {static_cast<uint32_t>(area.left), static_cast<uint32_t>(area.top),
                             static_cast<uint32_t>(area.right - area.left),
                             static_cast<uint32_t>(area.bottom - area.top), 0.0f, 1.0f};
  SetDeviceViewport(&viewport);
  SetDeviceScissorRect(&area);
  ResetDeviceTexCoordIndexes();
  ApplyDeviceBlendState(nullptr, 1, 0);
  // ResendBasicDeviceStates sets forceResend and clears it on return. The next line clears it
  // again without effect.
  ResendBasicDeviceStates();
  cache.forceResend = 0;
  return 0;
}
