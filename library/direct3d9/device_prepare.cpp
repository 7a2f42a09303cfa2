/*
 * Brings the device in line with the graphics core's draw settings and the drawn image before each
 * draw. PrepareDeviceDraw runs its steps in a fixed order: shaders, lighting, specular, depth,
 * fill mode, fog, blend inputs, shading, filtering, culling, the texture transform and the address
 * modes. It then records the image flags, texture and draw flags in Direct3DState. Each step
 * compares the wanted value with DeviceStateCache and acts only on a difference. Direct
 * render-state sends flush the vertex batch first, so vertices already queued draw under the old
 * state. Nothing happens while no device exists.
 */
#include "direct3d9/device_prepare.h"

#include "direct3d9/blend_apply.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"

namespace {

// Unless kDrawKeepShaders is set, any vertex or pixel shader the cache records is dropped, so the
// draw uses the fixed pipeline.
void PrepareShaders(DeviceOps* ops, DeviceStateCache& cache, int flags) {
  if (!(flags & kDrawKeepShaders)) {
    if (cache.vertexShader) {
      ops->SetVertexShader(nullptr);
      // Clearing the FVF makes the next draw send its own.
      cache.vertexShader = nullptr;
      cache.vertexDeclaration = nullptr;
      cache.fvf = 0;
    }
    if (cache.pixelShader) {
      ops->SetPixelShader(nullptr);
      cache.pixelShader = nullptr;
    }
  }
  // These two words are zeroed on every call, even when kDrawKeepShaders keeps the shaders.
  cache.shaderWord1 = cache.shaderWord2 = 0;
}

// Lighting stays on only when the draw asks for it and the core has not switched it off. When
// lights changed, the core's light hook runs instead of the plain switch-on. Otherwise lighting is
// turned off if the cache has it on.
void PrepareLighting(DeviceStateCache& cache, DeviceCoreInputs& inputs, int flags) {
  if ((flags & kDrawLighting) && !inputs.lightingOff) {
    if (inputs.lightsChanged) {
      inputs.hooks.applyLightHandles();
    } else if (!cache.lightingEnable) {
      SetDeviceLighting(1);
    }
    if (inputs.materialChanged) {
      inputs.materialChanged = 0;
      SetDeviceMaterial(&inputs.material);
    }
    // A material flag of 0 takes the colour from the vertex (COLOR1 for diffuse, COLOR2 for
    // specular); any other value takes it from the material.
    int diffuse = inputs.materialDiffuseFlag == 0;
    int specular = inputs.materialSpecularFlag == 0;
    if (diffuse != cache.diffuseFromVertex) SetDeviceDiffuseSource(diffuse);
    if (specular != cache.specularFromVertex) SetDeviceSpecularSource(specular);
  } else if (cache.lightingEnable) {
    SetDeviceLighting(0);
  }
}

// With Z enabled, each of the four depth states goes through its cached setter only when it
// differs. With Z disabled, only the Z test is switched off, and the cached write, function and
// bias stay as they were.
void PrepareDepth(DeviceOps* ops, DeviceStateCache& cache, const DeviceDepthSet& depth) {
  if (depth.zEnable) {
    if (depth.zEnable != cache.zEnable) SetDeviceZEnable(depth.zEnable);
    if (depth.zWriteEnable != cache.zWriteEnable) SetDeviceZWriteEnable(depth.zWriteEnable);
    if (depth.zFunc != cache.zFunc) SetDeviceZFunc(depth.zFunc);
    if (depth.depthBias != cache.depthBias) SetDeviceDepthBias(depth.depthBias);
  } else if (cache.zEnable) {
    FlushVertexBatch();
    ops->SetRenderState(D_D3DRS_ZENABLE, D_D3DZB_FALSE);
    cache.zEnable = 0;
  }
}

// Flushes before the change so queued vertices keep the old blend, and marks blendDirty so the
// blend stages are rebuilt at the end of PrepareBlendInputs.
void SetKeyFlag(DeviceStateCache& cache, int* cached, int value) {
  if (*cached == value) return;
  FlushVertexBatch();
  *cached = value;
  cache.blendDirty = 1;
}

// Transparency counts only with a texture, image flags and kDrawUseTransparency, and only when the
// image has an alpha channel or a colour key. Example: mode 0, filterMode 1, no kDrawKeepAlphaTest
// and a keyed image give alphaBlend 1 and colorKey 0. With filterMode 0 the same image gives
// alphaBlend 0 and colorKey 1.
void PrepareBlendInputs(DeviceStateCache& cache, const DeviceCoreInputs& inputs,
                        const uint8_t* imageFlags, DeviceTexture* texture, int flags) {
  int mode = inputs.blendMode;
  int alphaBlend = 0, colorKey = 0;
  if (texture && imageFlags && (flags & kDrawUseTransparency) &&
      !(imageFlags[7] == 0 && imageFlags[1] == 0)) {
    // Blending modes, and bilinear edges of keyed images, blend by alpha;
    // otherwise an alpha image blends and a keyed one is alpha-tested.
    if ((mode != 0 && mode != 8) || (!(flags & kDrawKeepAlphaTest) && inputs.filterMode == 1)) {
      alphaBlend = 1;
    } else {
      alphaBlend = imageFlags[1];
      colorKey = imageFlags[7];
    }
  }
  // A keyed image drawn without its transparency shows every texel.
  SetKeyFlag(cache, &cache.keyedTextureOpaque,
             texture && imageFlags && !(flags & kDrawUseTransparency) && imageFlags[7] ? 1 : 0);
  // The RGB part of drawBright must be pure white to skip colour modulation. For example,
  // 0xFF808080 masks to 0x808080, which differs, so colorModulate is 1.
  int colorModulate = (flags & kDrawColorModulate) || (inputs.drawBright & 0xFFFFFF) != 0xFFFFFF;
  int alphaModulate = (flags & kDrawAlphaModulate) || mode != 0 || inputs.blendParamAsAlpha;
  SetKeyFlag(cache, &cache.colorModulate, colorModulate ? 1 : 0);
  SetKeyFlag(cache, &cache.alphaModulate, alphaModulate ? 1 : 0);
  if (texture != cache.drawTexture) SetDeviceTexture(texture);
  if (mode != cache.drawBlendMode || alphaBlend != cache.alphaBlendTexture ||
      colorKey != cache.colorKey)
    SetDeviceBlendMode(mode, alphaBlend, colorKey);
  if (inputs.alphaTestFunc != cache.alphaTestFuncOverride ||
      inputs.alphaTestRef != cache.alphaTestRefOverride)
    SetDeviceAlphaTestMode(inputs.alphaTestFunc, inputs.alphaTestRef);
  // The blend state is rebuilt only when a step above, or an earlier setter, left it dirty.
  if (cache.blendDirty || cache.textureDirty) ApplyDeviceBlendState(nullptr, 1, 0);
}

// With kDrawAddressModes, U and V of all eight samplers follow the core, one flushed send per
// difference; W is left alone.
void PrepareAddressModes(DeviceOps* ops, DeviceStateCache& cache, const DeviceCoreInputs& inputs,
                         int flags) {
  if (flags & kDrawAddressModes) {
    for (int s = 0; s < 8; ++s) {
      if (inputs.addressU[s] == cache.addressU[s]) continue;
      FlushVertexBatch();
      ops->SetSamplerState(s, D_D3DSAMP_ADDRESSU, inputs.addressU[s]);
      cache.addressU[s] = inputs.addressU[s];
    }
    for (int s = 0; s < 8; ++s) {
      if (inputs.addressV[s] == cache.addressV[s]) continue;
      FlushVertexBatch();
      ops->SetSamplerState(s, D_D3DSAMP_ADDRESSV, inputs.addressV[s]);
      cache.addressV[s] = inputs.addressV[s];
    }
    return;
  }
  // Without the flag, the first four samplers go back to clamp. Only U and V are tested, but the
  // reset also sets W to clamp.
  for (int s = 0; s < 4; ++s)
    if (cache.addressU[s] != D_D3DTADDRESS_CLAMP || cache.addressV[s] != D_D3DTADDRESS_CLAMP)
      SetDeviceTextureAddress(D_D3DTADDRESS_CLAMP, s);
}

}  // namespace

void PrepareDeviceDraw(const uint8_t* imageFlags, DeviceTexture* texture, int flags) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return;
  DeviceStateCache& cache = GetDeviceStateCache();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();

  PrepareShaders(ops, cache, flags);
  PrepareLighting(cache, inputs, flags);

  // Specular needs both the draw flag and the core's consent.
  int specular = !inputs.specularOff && (flags & kDrawSpecular) ? 1 : 0;
  if (specular != cache.specularEnable) {
    FlushVertexBatch();
    cache.specularEnable = specular;
    ops->SetRenderState(D_D3DRS_SPECULARENABLE, specular);
  }
  // kDraw3DDepth picks the core's 3D depth set; otherwise its 2D set applies.
  PrepareDepth(ops, cache, (flags & kDraw3DDepth) ? inputs.depth3D : inputs.depth2D);
  if (inputs.fillMode != cache.fillMode) {
    FlushVertexBatch();
    ops->SetRenderState(D_D3DRS_FILLMODE, inputs.fillMode);
    cache.fillMode = inputs.fillMode;
  }
  // Fog is off for any draw that does not ask for it, whatever the core's setting.
  int fog = (flags & kDrawFog) ? inputs.fogEnable : 0;
  if (fog != cache.fogEnable) SetDeviceFogEnable(fog);

  // With kDrawKeepBlend, the texture, blend mode and alpha test stay as the previous draw left
  // them.
  if (!(flags & kDrawKeepBlend)) PrepareBlendInputs(cache, inputs, imageFlags, texture, flags);

  // Shading is flat unless kDrawGouraud is set.
  int shade = (flags & kDrawGouraud) ? D_D3DSHADE_GOURAUD : D_D3DSHADE_FLAT;
  if (shade != cache.shadeMode) {
    cache.shadeMode = shade;
    FlushVertexBatch();
    ops->SetRenderState(D_D3DRS_SHADEMODE, shade);
  }
  if (inputs.filterMode != cache.filterMode) SetDeviceFilterMode(inputs.filterMode);
  if (inputs.maxAnisotropy != cache.maxAnisotropy) SetDeviceMaxAnisotropy(inputs.maxAnisotropy);
  if (inputs.cullMode != cache.cullMode) SetDeviceCullMode(inputs.cullMode);
  // Stage -1 sends the pending texture transform to stages 0–3 at once; the pending mark is then
  // cleared, so it is sent only once.
  if (cache.transformPending) {
    SetDeviceTextureTransform(-1, inputs.textureTransformFlag, &inputs.textureMatrix);
    cache.transformPending = 0;
  }
  PrepareAddressModes(ops, cache, inputs, flags);

  Direct3DState& state = GetDirect3DState();
  state.lastDrawImageFlags = imageFlags;
  state.lastDrawTexture = texture;
  state.lastDrawFlags = flags;
}
