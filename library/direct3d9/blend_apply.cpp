/*
 * Turns the current draw settings, or a caller-supplied DeviceBlendInfo, into Direct3D 9 render
 * states and texture-stage states, and sends only what differs from the cache of sent values.
 * BuildFromDrawState picks a blend-mode row and a prebuilt stage set from the draw flags, fills in
 * textures and alpha-test values, and resets the vertex batch. SendDescription compares each field
 * with cache.sentBlend and updates that cache as it sends. ApplyDeviceBlendState chooses the
 * source: explicit info, the user blend, or the draw state when a dirty flag or forceResend is
 * set. The two public setters flush the vertex batch before changing state.
 */
#include "direct3d9/blend_apply.h"

#include <stdint.h>
#include <string.h>

#include "direct3d9/core_inputs.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/embedded_images.h"
#include "direct3d9/vertex_batch.h"

// Indexed by draw blend mode. Each row gives the blend factors, the blend operation and the
// stage-set number that feeds GetStageSetBlock. A -1 factor is passed on unchanged, and SendFactor
// reads it as "leave the device value".
const BlendModeRow kBlendModeTable[kBlendModeCount] = {
    {-1, -1, 0, 1}, {6, 5, 0, 1},  {2, 5, 0, 1}, {1, 10, 0, 1}, {3, 1, 0, 1},
    {2, 5, 0, 1},   {-1, -1, 0, 1}, {-1, -1, 0, 1}, {2, 1, 0, 1},  {1, 10, 0, 1},
    {6, 5, 2, 1},   {3, 1, 1, 1},  {6, 5, 3, 1}, {2, 5, 3, 1},  {2, 5, 0, 3},
};

namespace {

// Zero-initialises the record, so its texture is null, and marks the result for the current
// register (resultToTemp 0). The arguments are narrowed to int16_t to match the record's fields.
BlendStageRecord MakeStage(int texCoord, int alphaOp, int alphaArg1, int alphaArg2, int colorOp,
                           int colorArg1, int colorArg2) {
  BlendStageRecord stage = {};
  stage.texCoordIndex = texCoord;
  stage.resultToTemp = 0;
  stage.alphaArg1 = static_cast<int16_t>(alphaArg1);
  stage.alphaArg2 = static_cast<int16_t>(alphaArg2);
  stage.alphaOp = static_cast<int16_t>(alphaOp);
  stage.colorArg1 = static_cast<int16_t>(colorArg1);
  stage.colorArg2 = static_cast<int16_t>(colorArg2);
  stage.colorOp = static_cast<int16_t>(colorOp);
  return stage;
}

// Terminating stage: both ops are disabled and the args are -1, so SendStageState never sends
// them. resultToTemp -1 keeps SendDescription from sending RESULTARG for this stage.
BlendStageRecord EndStage(int texCoord) {
  BlendStageRecord stage = MakeStage(texCoord, D_D3DTOP_DISABLE, -1, -1, D_D3DTOP_DISABLE, -1, -1);
  stage.resultToTemp = -1;
  return stage;
}

// The colour operation that brings in the drawn texture for stage set s.
void SetTextureColor(BlendStageRecord* stage, int s, int c) {
  // Set 2 uses the complemented texture. Set 3 ignores c and always multiplies the texture by
  // diffuse with MODULATE4X.
  int texture = D_D3DTA_TEXTURE;
  if (s == 2) texture |= D_D3DTA_COMPLEMENT;
  if (s == 3) {
    stage->colorOp = D_D3DTOP_MODULATE4X, stage->colorArg1 = D_D3DTA_TEXTURE;
    stage->colorArg2 = D_D3DTA_DIFFUSE;
  } else if (c == 0) {
    stage->colorOp = D_D3DTOP_SELECTARG1, stage->colorArg1 = texture, stage->colorArg2 = -1;
  } else {
    stage->colorOp = D_D3DTOP_MODULATE, stage->colorArg1 = texture;
    stage->colorArg2 = D_D3DTA_DIFFUSE;
  }
}

// The colour fields start at 0 and are overwritten by SetTextureColor.
BlendStageRecord TexturedStage(int texCoord, int alphaOp, int alphaArg1, int alphaArg2, int s,
                               int c) {
  BlendStageRecord stage = MakeStage(texCoord, alphaOp, alphaArg1, alphaArg2, 0, 0, 0);
  SetTextureColor(&stage, s, c);
  return stage;
}

// s is the stage set, b is 1 when a blend texture is used, c is colour modulation, a is alpha
// modulation and l picks the alpha source. The result holds count stages plus a terminator at
// stages[count]. The largest case (b=1, l=1, a=1) uses four stages.
StageSetBlock BuildBlock(int s, int b, int c, int a, int l) {
  StageSetBlock block = {};
  int n = 0;
  // Without a blend texture, stage 0 reads the drawn texture. l=0 takes alpha from diffuse only,
  // and otherwise from the texture, times diffuse when a=1.
  if (b == 0) {
    BlendStageRecord stage0;
    if (l == 0)
      stage0 = TexturedStage(0, D_D3DTOP_SELECTARG2, -1, D_D3DTA_DIFFUSE, s == 1 ? 0 : s, c);
    else if (a == 0)
      stage0 = TexturedStage(0, D_D3DTOP_SELECTARG1, D_D3DTA_TEXTURE, -1, s == 1 ? 0 : s, c);
    else
      stage0 = TexturedStage(0, D_D3DTOP_MODULATE, D_D3DTA_TEXTURE, D_D3DTA_DIFFUSE,
                             s == 1 ? 0 : s, c);
    block.stages[n++] = stage0;
    // Set 1 first colours stage 0 as set 0 would, then blends that result with TFACTOR by its own
    // alpha in a second stage.
    if (s == 1)
      block.stages[n++] = MakeStage(1, D_D3DTOP_SELECTARG1, D_D3DTA_CURRENT, -1,
                                    D_D3DTOP_BLENDCURRENTALPHA, D_D3DTA_CURRENT, D_D3DTA_TFACTOR);
  } else {
    // With a blend texture, stage 0 samples the blend texture on coordinate set 0 and adds or
    // subtracts the TFACTOR alpha. ApplyBlendTextureRange later switches this alphaOp and the
    // alphaOp of stage 1.
    block.stages[n++] = MakeStage(0, D_D3DTOP_ADD, D_D3DTA_TEXTURE, D_D3DTA_TFACTOR,
                                  D_D3DTOP_SELECTARG2, -1, D_D3DTA_DIFFUSE);
    if (l == 0) {
      block.stages[n++] =
          TexturedStage(1, D_D3DTOP_MODULATE, D_D3DTA_CURRENT, D_D3DTA_DIFFUSE, s, c);
    } else if (l == 1) {
      // With l=1 the drawn texture moves to stage 2. That is why BuildFromDrawState binds the
      // drawn texture to stage 2 when alphaBlendTexture is set.
      block.stages[n++] = MakeStage(1, D_D3DTOP_MODULATE, D_D3DTA_SPECULAR, D_D3DTA_CURRENT,
                                    D_D3DTOP_SELECTARG1, D_D3DTA_CURRENT, -1);
      block.stages[n++] =
          TexturedStage(1, D_D3DTOP_MODULATE, D_D3DTA_TEXTURE, D_D3DTA_CURRENT, s, c);
      if (a == 1)
        block.stages[n++] = MakeStage(0, D_D3DTOP_MODULATE, D_D3DTA_DIFFUSE, D_D3DTA_CURRENT,
                                      D_D3DTOP_SELECTARG1, D_D3DTA_CURRENT, -1);
    } else {
      block.stages[n++] =
          TexturedStage(1, D_D3DTOP_MODULATE, D_D3DTA_TEXTURE, D_D3DTA_CURRENT, s, c);
      if (a == 1)
        block.stages[n++] = MakeStage(1, D_D3DTOP_MODULATE, D_D3DTA_DIFFUSE, D_D3DTA_CURRENT,
                                      D_D3DTOP_SELECTARG1, D_D3DTA_CURRENT, -1);
    }
  }
  // Terminator written after the last real stage; SendDescription sends up to and including it.
  block.count = n;
  block.stages[n] = EndStage(-1);
  return block;
}

// Holds all 4*2*2*2*3 = 96 combinations, filled once at static initialisation.
struct StageSetTable {
  StageSetBlock blocks[96];
  StageSetTable() {
    // Index example: s=1, b=0, c=1, a=0, l=2 gives ((((2)*2+1)*2+0)*3)+2 = 32. GetStageSetBlock
    // must use the same formula.
    for (int s = 0; s < 4; ++s)
      for (int b = 0; b < 2; ++b)
        for (int c = 0; c < 2; ++c)
          for (int a = 0; a < 2; ++a)
            for (int l = 0; l < 3; ++l)
              blocks[((((s * 2 + b) * 2 + c) * 2 + a) * 3) + l] = BuildBlock(s, b, c, a, l);
  }
};

const StageSetTable stageSetTable;

// Subtraction without a blend operation: the colour is drawn as it is and
// the core emulates the subtraction around it.
StageSetBlock SubtractStageSet() {
  StageSetBlock block = {};
  block.count = 1;
  block.stages[0] = MakeStage(0, D_D3DTOP_SELECTARG2, -1, D_D3DTA_DIFFUSE, D_D3DTOP_SELECTARG1,
                              D_D3DTA_DIFFUSE, -1);
  block.stages[1] = EndStage(0);
  return block;
}

// Maps a graph handle to its device texture through the core hook.
DeviceTexture* GraphTexture(int graph) {
  return GetDeviceCoreInputs().hooks.getGraphTexture(graph);
}

DeviceTexture* WhiteGraphTexture() {
  DeviceStateCache& cache = GetDeviceStateCache();
  // Made once per graphics start-up (0 until then) and kept: a device
  // restore gives the same graph a new texture.
  if (cache.whiteGraph != 0) return GraphTexture(cache.whiteGraph);
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  int enabled = 0;
  int color = hooks.getGraphTransColor(&enabled);
  hooks.setGraphTransColor(0xFF00FF, enabled);
  // The transparent colour is swapped only around the creation call, and both the colour and the
  // enabled flag are restored afterwards.
  cache.whiteGraph = hooks.createGraphFromFileImage(kWhiteTga, sizeof kWhiteTga);
  hooks.setGraphTransColor(color, enabled);
  // BeginDeviceScene is called after the graph is created and before its texture is returned.
  BeginDeviceScene();
  return GraphTexture(cache.whiteGraph);
}

// Skipped when handleFlag is 0; the texture pointers are then used as given. Otherwise each graph
// is converted, including the terminating stage at stageCount, up to kBlendStageCount.
void ResolveTextures(DeviceBlendInfo* info, int handleFlag) {
  if (!handleFlag) return;
  for (int i = 0; i <= info->stageCount && i < kBlendStageCount; ++i)
    info->stages[i].texture = GraphTexture(info->stages[i].graph);
}

// Modes 0 and 6 draw with alpha blending off.
bool DrawsWithoutBlending(int mode) { return mode == 0 || mode == 6; }

// Copies the whole stages array, terminator included, so any stage beyond it comes from the block
// as well.
void UseStages(DeviceBlendInfo* info, const StageSetBlock& block) {
  info->stageCount = block.count;
  memcpy(info->stages, block.stages, sizeof block.stages);
}

// Copying ref and func from the sent state means SendIfChanged sends nothing for them while the
// test is off.
void AlphaTestOffKeepingSent(DeviceBlendInfo* info, const DeviceBlendInfo& sent) {
  info->alphaTestEnable = 0;
  info->alphaRef = sent.alphaRef;
  info->alphaFunc = sent.alphaFunc;
}

// Set 3 multiplies by a white texture bound to stage 0, so the colour stays diffuse scaled by
// MODULATE4X. The white texture is returned through stage0Texture because the caller clears all
// textures after this call.
void BuildUntexturedStages(DeviceBlendInfo* info, int mode, int stageSet,
                           DeviceTexture** stage0Texture) {
  DeviceStateCache& cache = GetDeviceStateCache();
  // Mode 3 always uses the subtraction stage set, whatever the row's stageSet is.
  if (mode == 3) {
    UseStages(info, SubtractStageSet());
    return;
  }
  StageSetBlock block = {};
  block.count = 1;
  BlendStageRecord& stage = block.stages[0];
  stage = MakeStage(0, D_D3DTOP_SELECTARG2, -1, D_D3DTA_DIFFUSE, D_D3DTOP_SELECTARG2, -1,
                    D_D3DTA_DIFFUSE);
  if (stageSet == 1) {
    stage.colorOp = D_D3DTOP_BLENDDIFFUSEALPHA, stage.colorArg1 = D_D3DTA_DIFFUSE;
    stage.colorArg2 = D_D3DTA_TFACTOR;
  } else if (stageSet == 2) {
    stage.colorOp = D_D3DTOP_SELECTARG1, stage.colorArg1 = D_D3DTA_DIFFUSE | D_D3DTA_COMPLEMENT;
    stage.colorArg2 = -1;
  } else if (stageSet == 3) {
    stage.colorOp = D_D3DTOP_MODULATE4X, stage.colorArg1 = D_D3DTA_DIFFUSE;
    stage.colorArg2 = D_D3DTA_TEXTURE;
    *stage0Texture = WhiteGraphTexture();
  }
  block.stages[1] = EndStage(0);
  UseStages(info, block);
  (void)cache;
}

// The blend-texture threshold: alpha is compared or ramped around the border
// parameter, the ramp's steepness chosen from the range parameter.
void ApplyBlendTextureRange(DeviceBlendInfo* info, const DeviceBlendInfo& sent, int border,
                            int range, int alphaBlendTexture, int colorKey) {
  // Range 0 or 1 is a hard cut-off: pass where alpha is at least border. With border 0 and keyed
  // or alpha-blended textures, ref 1 still drops fully transparent pixels.
  if (range <= 1) {
    info->alphaTestEnable = 1;
    info->alphaRef = (border == 0 && (alphaBlendTexture || colorKey)) ? 1 : border;
    info->alphaFunc = D_D3DCMP_GREATEREQUAL;
    info->alphaBlendEnable = 0;
    info->textureFactor = 0x00FFFFFF;
    return;
  }
  AlphaTestOffKeepingSent(info, sent);
  info->alphaBlendEnable = 1;
  int scale, modulate;
  // Wider ranges get a gentler ramp: a smaller scale and a weaker modulate on stage 1.
  if (range <= 64)
    scale = 1280, modulate = D_D3DTOP_MODULATE4X;
  else if (range <= 128)
    scale = 768, modulate = D_D3DTOP_MODULATE2X;
  else
    scale = 512, modulate = D_D3DTOP_MODULATE;
  // Example with range 64 and border 128: scale 1280, knee 1024, x 642, t 638 < knee, so
  // factorAlpha is 255-158 = 97, subtracted from the texture alpha. With border 0, t is 1280, so
  // factorAlpha is (1280-1024)*64/256 = 64, added.
  int knee = scale - 256;
  int x = border * scale / 255;
  int t = scale - x;
  int factorAlpha;
  info->stages[1].alphaOp = static_cast<int16_t>(modulate);
  if (t < knee) {
    factorAlpha = 255 - t * 255 / knee;
    info->stages[0].alphaOp = D_D3DTOP_SUBTRACT;
  } else {
    int rise = range <= 64 ? 64 : range <= 128 ? 128 : 255;
    factorAlpha = (t - knee) * rise / 256;
    info->stages[0].alphaOp = D_D3DTOP_ADD;
  }
  // Only the alpha byte carries the threshold; the colour bytes stay white.
  info->textureFactor = (static_cast<uint32_t>(factorAlpha) << 24) | 0x00FFFFFF;
}

// Rebuilds the whole description from cache flags and clears both dirty flags. Batch type 0 means
// no texture, 1 a drawn texture, and 2 a drawn texture plus a blend texture.
void BuildFromDrawState(DeviceBlendInfo* info) {
  DeviceStateCache& cache = GetDeviceStateCache();
  Direct3DState& state = GetDirect3DState();
  const DeviceBlendInfo& sent = cache.sentBlend;
  int mode = cache.drawBlendMode;
  // An out-of-range mode falls back to row 0 instead of indexing past the table.
  if (mode < 0 || mode >= kBlendModeCount) mode = 0;
  const BlendModeRow& row = kBlendModeTable[mode];
  memset(info, 0, sizeof *info);
  info->destBlend = row.destBlend;
  info->srcBlend = row.srcBlend;
  info->blendOp = row.blendOp;
  // When the device has its own blend operation, mode 3 uses a reverse subtraction in hardware
  // instead of the emulated stage set.
  if (mode == 3 && state.nativeBlendOp) {
    info->destBlend = D_D3DBLEND_ONE;
    info->srcBlend = D_D3DBLEND_SRCALPHA;
    info->blendOp = D_D3DBLENDOP_REVSUBTRACT;
  }
  info->textureFactor = 0xFFFFFFFF;
  info->alphaBlendEnable = DrawsWithoutBlending(mode) ? 0 : 1;
  // Copied from the sent state so that, unless a branch enables the test, these values cause no
  // resend.
  info->alphaRef = sent.alphaRef;
  info->alphaFunc = sent.alphaFunc;
  cache.blendDirty = 0;
  cache.textureDirty = 0;

  int c = cache.colorModulate ? 1 : 0;
  int a = cache.alphaModulate ? 1 : 0;
  int abt = cache.alphaBlendTexture;
  int key = cache.colorKey;
  VertexBatch& batch = cache.batch;
  // GetStageSetBlock has no bounds check, so row.stageSet must be below 4.
  if (!cache.drawTexture) {
    cache.suppressDraw = 0;
    DeviceTexture* stage0Texture = nullptr;
    BuildUntexturedStages(info, mode, row.stageSet, &stage0Texture);
    for (BlendStageRecord& stage : info->stages) stage.texture = nullptr;
    info->stages[0].texture = stage0Texture;
    AlphaTestOffKeepingSent(info, sent);
    info->textureFactor = row.stageSet == 1 ? 0xFFFFFFFF : sent.textureFactor;
    batch.type = 0;
  } else if (!cache.blendTexture) {
    cache.suppressDraw = 0;
    batch.type = 1;
    // Depth brings a test of the texture's alpha, which a keyed texture
    // drawn without its transparency must not get: its alpha is the key.
    const bool depthTest = cache.zEnable && !cache.keyedTextureOpaque;
    // l=1 for an alpha-blend texture, 2 when a colour key or the depth alpha test applies, and 0
    // otherwise.
    int l = abt ? 1 : (key || depthTest) ? 2 : 0;
    UseStages(info, GetStageSetBlock(row.stageSet, 0, c, a, l));
    for (BlendStageRecord& stage : info->stages) stage.texture = nullptr;
    info->stages[0].texture = cache.drawTexture;
    if (key) {
      // A keyed texture drops texels with alpha 16 or less; the depth case drops only alpha 0.
      info->alphaTestEnable = 1, info->alphaRef = 16, info->alphaFunc = D_D3DCMP_GREATER;
    } else if (depthTest) {
      info->alphaTestEnable = 1, info->alphaRef = 0, info->alphaFunc = D_D3DCMP_GREATER;
    } else {
      AlphaTestOffKeepingSent(info, sent);
    }
    // Modes that draw without blending still get standard source-alpha blending when an
    // alpha-blend texture is drawn.
    if (abt == 1 && DrawsWithoutBlending(mode)) {
      info->destBlend = D_D3DBLEND_INVSRCALPHA;
      info->srcBlend = D_D3DBLEND_SRCALPHA;
      info->alphaBlendEnable = 1;
    }
    info->textureFactor = 0xFFFFFFFF;
  } else {
    int l = abt ? 1 : key ? 2 : 0;
    // This branch ignores the row's stageSet: modes 12 and 13 use set 3 and every other mode uses
    // set 0.
    int s = (mode == 12 || mode == 13) ? 3 : 0;
    UseStages(info, GetStageSetBlock(s, 1, c, a, l));
    if (DrawsWithoutBlending(mode)) {
      info->destBlend = D_D3DBLEND_INVSRCALPHA;
      info->srcBlend = D_D3DBLEND_SRCALPHA;
    }
    // A border of 255 lets nothing through.
    cache.suppressDraw = cache.blendBorderParam == 255;
    batch.type = 2;
    for (BlendStageRecord& stage : info->stages) stage.texture = nullptr;
    info->stages[0].texture = cache.blendTexture;
    // Matches BuildBlock, where l=1 puts the drawn texture on stage 2.
    info->stages[abt ? 2 : 1].texture = cache.drawTexture;
    ApplyBlendTextureRange(info, sent, cache.blendBorderParam, cache.blendRangeParam, abt, key);
  }
  batch.count = 0;
  // Each rebuild starts an empty batch in the buffer for the new vertex type.
  batch.writePointer = batch.buffers[0][batch.type];
  // When the stage count changes, filter mode and anisotropy are resent with forceResend raised,
  // and the caller's previous forceResend is restored afterwards.
  if (info->stageCount != cache.sentBlend.stageCount) {
    cache.sentBlend.stageCount = info->stageCount;
    int force = cache.forceResend;
    cache.forceResend = 1;
    SetDeviceFilterMode(cache.filterMode);
    SetDeviceMaxAnisotropy(cache.maxAnisotropy);
    cache.forceResend = force;
  }
}

template <typename T>
void SendIfChanged(bool force, T* sent, T value, uint32_t state) {
  // A forced send skips the comparison; otherwise an equal cached value means no device call.
  if (!force && *sent == value) return;
  GetDeviceOps()->SetRenderState(state, static_cast<uint32_t>(value));
  *sent = value;
}

// Blend factors and operation: -1 leaves the device value, but a forced send
// repeats the value last sent.
void SendFactor(bool force, int32_t* sent, int32_t value, uint32_t state) {
  if (value == -1) {
    // With -1, only a forced send does anything, and then only when the cached value is above 1.
    if (force && *sent > 1) GetDeviceOps()->SetRenderState(state, *sent);
    return;
  }
  SendIfChanged(force, sent, value, state);
}

void SendStageState(bool force, uint32_t stage, int16_t* sent, int16_t value, uint32_t type) {
  // -1 is never sent and never written to the cache.
  if (value == -1 || (!force && *sent == value)) return;
  GetDeviceOps()->SetTextureStageState(stage, type, static_cast<uint32_t>(value));
  *sent = value;
}

void SendDescription(const DeviceBlendInfo& info, int texturesOnly) {
  DeviceStateCache& cache = GetDeviceStateCache();
  DeviceBlendInfo& sent = cache.sentBlend;
  DeviceOps* ops = GetDeviceOps();
  // With force set, every compare below is bypassed and every non -1 value is sent again.
  bool force = cache.forceResend != 0;
  SendIfChanged(force, &sent.alphaFunc, info.alphaFunc, D_D3DRS_ALPHAFUNC);
  SendIfChanged(force, &sent.alphaRef, info.alphaRef, D_D3DRS_ALPHAREF);
  SendIfChanged(force, &sent.alphaTestEnable, info.alphaTestEnable, D_D3DRS_ALPHATESTENABLE);
  SendIfChanged(force, &sent.alphaBlendEnable, info.alphaBlendEnable, D_D3DRS_ALPHABLENDENABLE);
  if (force || sent.textureFactor != info.textureFactor) {
    uint32_t factor = info.textureFactor;
    ops->SetRenderState(D_D3DRS_TEXTUREFACTOR, factor);
    sent.textureFactor = factor;
    // The factor is also given to the pixel shader as four 0..1 floats, lowest byte first;
    // 0x00FFFFFF becomes {1,1,1,0}.
    float value[4] = {(factor & 0xFF) / 255.0f, ((factor >> 8) & 0xFF) / 255.0f,
                      ((factor >> 16) & 0xFF) / 255.0f, ((factor >> 24) & 0xFF) / 255.0f};
    SetPixelShaderConstants(1, 5, value);
  }
  SendFactor(force, &sent.srcBlend, info.srcBlend, D_D3DRS_SRCBLEND);
  SendFactor(force, &sent.destBlend, info.destBlend, D_D3DRS_DESTBLEND);
  SendFactor(force, &sent.blendOp, info.blendOp, D_D3DRS_BLENDOP);

  // Covers the real stages plus the terminator, capped at the array size.
  int last = info.stageCount + 1;
  if (last > kBlendStageCount) last = kBlendStageCount;
  bool tempRegister = GetDirect3DState().tssTempRegister != 0;
  for (int i = 0; i < last; ++i) {
    // Stages 0 and 1 are always visited; after that the loop stops once a disabled alpha stage has
    // been sent. In textures-only mode it runs to last.
    if (i >= 2 && info.stages[i - 1].alphaOp == D_D3DTOP_DISABLE && !texturesOnly) break;
    const BlendStageRecord& stage = info.stages[i];
    BlendStageRecord& sentStage = sent.stages[i];
    if (force || sentStage.texture != stage.texture) {
      ops->SetTexture(i, stage.texture);
      sentStage.texture = stage.texture;
    }
    if (stage.texCoordIndex != -1 && (force || sentStage.texCoordIndex != stage.texCoordIndex)) {
      ops->SetTextureStageState(i, D_D3DTSS_TEXCOORDINDEX, stage.texCoordIndex);
      sentStage.texCoordIndex = stage.texCoordIndex;
    }
    // Textures-only mode sends textures and coordinate indices but no stage operations.
    if (texturesOnly) continue;
    // RESULTARG is sent only when the temp register is supported and the stage does not leave it
    // unset (-1).
    if (tempRegister && stage.resultToTemp != -1 &&
        (force || sentStage.resultToTemp != stage.resultToTemp)) {
      ops->SetTextureStageState(i, D_D3DTSS_RESULTARG,
                                stage.resultToTemp ? D_D3DTA_TEMP : D_D3DTA_CURRENT);
      sentStage.resultToTemp = stage.resultToTemp;
    }
    SendStageState(force, i, &sentStage.alphaOp, stage.alphaOp, D_D3DTSS_ALPHAOP);
    SendStageState(force, i, &sentStage.alphaArg1, stage.alphaArg1, D_D3DTSS_ALPHAARG1);
    SendStageState(force, i, &sentStage.alphaArg2, stage.alphaArg2, D_D3DTSS_ALPHAARG2);
    SendStageState(force, i, &sentStage.colorOp, stage.colorOp, D_D3DTSS_COLOROP);
    SendStageState(force, i, &sentStage.colorArg1, stage.colorArg1, D_D3DTSS_COLORARG1);
    SendStageState(force, i, &sentStage.colorArg2, stage.colorArg2, D_D3DTSS_COLORARG2);
  }
}

}  // namespace

// Callers must keep s<4, b<2, c<2, a<2 and l<3; the index is not checked.
const StageSetBlock& GetStageSetBlock(int s, int b, int c, int a, int l) {
  return stageSetTable.blocks[((((s * 2 + b) * 2 + c) * 2 + a) * 3) + l];
}

// Returns -1 when there is no device or nothing to send, and 0 otherwise.
int ApplyDeviceBlendState(const DeviceBlendInfo* info, int handleFlag, int texturesOnly) {
  if (!GetDeviceOps()) return -1;
  DeviceStateCache& cache = GetDeviceStateCache();
  DeviceBlendInfo working;
  // Explicit info takes priority over the user blend, and both take priority over the draw state.
  // The user path always resolves graph handles and uses the stored texturesOnly.
  if (info) {
    working = *info;
    ResolveTextures(&working, handleFlag);
  } else if (cache.userBlendActive) {
    working = cache.userBlend;
    texturesOnly = cache.userTexturesOnly;
    ResolveTextures(&working, 1);
  } else {
    // Neither path above clears the dirty flags, so they stay set until the draw state is rebuilt.
    if (!cache.blendDirty && !cache.textureDirty && !cache.forceResend) return -1;
    if (!cache.blendDirty && !cache.forceResend) {
      // Only the drawn texture changed: one SetTexture on its stage.
      int stage = !cache.blendTexture ? 0 : cache.alphaBlendTexture == 1 ? 2 : 1;
      GetDeviceOps()->SetTexture(stage, cache.drawTexture);
      cache.sentBlend.stages[stage].texture = cache.drawTexture;
      cache.textureDirty = 0;
      return 0;
    }
    BuildFromDrawState(&working);
  }
  // An alpha-test override replaces whatever the chosen source set, for every source.
  if (cache.alphaTestFuncOverride != -1) {
    working.alphaTestEnable = 1;
    working.alphaFunc = cache.alphaTestFuncOverride;
    working.alphaRef = cache.alphaTestRefOverride;
  }
  SendDescription(working, texturesOnly);
  return 0;
}

int SetUserDeviceBlendInfo(const DeviceBlendInfo* info, int texturesOnly) {
  DeviceStateCache& cache = GetDeviceStateCache();
  // Flushing first makes queued vertices draw with the state they were batched under.
  FlushVertexBatch();
  // Clearing only drops user mode. The dirty flags raised when it was set are still on, so the
  // next apply rebuilds from the draw state.
  if (!info) {
    cache.userBlendActive = 0;
    return 0;
  }
  cache.userBlend = *info;
  cache.userTexturesOnly = texturesOnly;
  cache.userBlendActive = 1;
  cache.blendDirty = 1;
  cache.textureDirty = 1;
  ApplyDeviceBlendState(nullptr, 1, texturesOnly);
  return 0;
}

// Sends the info once with the given texture factor, then marks the state dirty so the next
// draw-state apply replaces it.
int ApplyDeviceBlendInfoNow(const DeviceBlendInfo* info, uint32_t textureFactor, int handleFlag) {
  if (!GetDeviceOps() || !info) return -1;
  FlushVertexBatch();
  DeviceBlendInfo working = *info;
  working.textureFactor = textureFactor;
  ApplyDeviceBlendState(&working, handleFlag, 0);
  DeviceStateCache& cache = GetDeviceStateCache();
  cache.blendDirty = 1;
  cache.textureDirty = 1;
  return 0;
}
