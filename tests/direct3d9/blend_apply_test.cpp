/*
 * GoogleTest cases for ApplyDeviceBlendState and its helpers. Each test sets fields of the shared
 * device state cache, applies them through a recording device, and checks the description left in
 * sentBlend and the device calls captured in ops_. FakeCore replaces the graphics-core hooks so
 * the creation of the white graph can be counted. SetUp forces one full resend and then clears the
 * recorded calls, so each test sees only what it changes. Table cases run on one fixture, so each
 * iteration applies on top of the state left by the one before.
 */
#include "direct3d9/blend_apply.h"

#include <gtest/gtest.h>

#include "direct3d9/core_inputs.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"
#include "support/recording_device_ops.h"

namespace {

// The graphics core as the white graph sees it: graphs made from file
// images are counted, and the one graph made has a texture.
struct FakeCore {
  // created counts calls to the creation hook; the address of texture stands for the fake texture
  // object.
  int created = 0;
  int texture = 0;
  // The only handle the creation hook returns, and the only one the texture lookup resolves.
  static constexpr int kGraph = 0x08000005;
};
FakeCore fakeCore;

// Resets the counters and installs the hooks. The texture lookup resolves kGraph only after a
// creation, the transparent colour always reports enabled, and setting it does nothing.
void LinkFakeCore() {
  fakeCore = FakeCore{};
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  hooks.getGraphTexture = [](int graph) -> DeviceTexture* {
    return graph == FakeCore::kGraph && fakeCore.created
               ? FakeDeviceObject<DeviceTexture>(&fakeCore.texture)
               : nullptr;
  };
  hooks.createGraphFromFileImage = [](const void*, int) {
    ++fakeCore.created;
    return FakeCore::kGraph;
  };
  hooks.getGraphTransColor = [](int* enabled) {
    *enabled = 1;
    return 0;
  };
  hooks.setGraphTransColor = [](int, int) {};
}

class BlendApplyTest : public RecordingDeviceTest {
 protected:
  // whiteGraph 0 makes the mode-12 test create one. The single forced resend puts every state
  // through the recorder before the calls are cleared.
  void SetUp() override {
    RecordingDeviceTest::SetUp();
    LinkFakeCore();
    cache_.whiteGraph = 0;
    cache_.sentBlend.stageCount = 1;
    cache_.filterMode = 0;
    cache_.forceResend = 1;
    ApplyDeviceBlendState(nullptr, 1, 0);
    cache_.forceResend = 0;
    ops_.calls.clear();
  }
  // Setting blendDirty makes the next apply recompute from the draw inputs; the result must be 0.
  void Apply(int mode, DeviceTexture* texture, int alphaBlend = 0, int colorKey = 0) {
    cache_.drawBlendMode = mode;
    cache_.drawTexture = texture;
    cache_.alphaBlendTexture = alphaBlend;
    cache_.colorKey = colorKey;
    cache_.blendDirty = 1;
    ASSERT_EQ(ApplyDeviceBlendState(nullptr, 1, 0), 0);
  }
  DeviceStateCache& cache_ = GetDeviceStateCache();
  // What was last sent to the recording device, read through a reference so it stays current after
  // each apply.
  const DeviceBlendInfo& sent_ = GetDeviceStateCache().sentBlend;
  int textureStorage_ = 0;
  // A fake device pointer built from the fixture's own storage, so identity checks compare
  // addresses.
  DeviceTexture* const texture_ = FakeDeviceObject<DeviceTexture>(&textureStorage_);
};

TEST_F(BlendApplyTest, PlainTexturedDrawIsOneStageWithoutTestOrBlending) {
  Apply(0, texture_);
  EXPECT_EQ(sent_.stageCount, 1);
  EXPECT_EQ(sent_.alphaTestEnable, 0);
  EXPECT_EQ(sent_.alphaBlendEnable, 0);
  EXPECT_EQ(sent_.stages[0].colorOp, D_D3DTOP_SELECTARG1);
  EXPECT_EQ(sent_.stages[0].colorArg1, D_D3DTA_TEXTURE);
  EXPECT_EQ(sent_.stages[0].alphaOp, D_D3DTOP_SELECTARG2);
  EXPECT_EQ(sent_.stages[0].alphaArg2, D_D3DTA_DIFFUSE);
  EXPECT_EQ(sent_.stages[1].colorOp, D_D3DTOP_DISABLE);
  EXPECT_EQ(ops_.LastTexture(0), texture_);
  EXPECT_EQ(cache_.batch.type, 1);
}

// In these rows -1 in ref, func, src or dest means the field is not checked, while the test flag,
// the blend flag and op are always checked. Subtract mode uses reverse subtract when nativeBlendOp
// is set, and INVDESTCOLOR with ZERO under ADD when it is not.
TEST_F(BlendApplyTest, FactorsAndKeysPerMode) {
  const struct {
    const char* name;
    int mode, alphaBlend, colorKey, nativeBlendOp;
    int test, ref, func, blend, src, dest, op;
  } cases[] = {
      {"keyed", 0, 0, 1, 0, 1, 16, D_D3DCMP_GREATER, 0, -1, -1, 1},
      {"alpha image", 0, 1, 0, 0, 0, -1, -1, 1, D_D3DBLEND_SRCALPHA, D_D3DBLEND_INVSRCALPHA, 1},
      {"alpha", 1, 1, 0, 0, 0, -1, -1, 1, D_D3DBLEND_SRCALPHA, D_D3DBLEND_INVSRCALPHA, 1},
      {"add", 2, 1, 0, 0, 0, -1, -1, 1, D_D3DBLEND_SRCALPHA, D_D3DBLEND_ONE, 1},
      {"subtract native", 3, 0, 0, 1, 0, -1, -1, 1, D_D3DBLEND_SRCALPHA, D_D3DBLEND_ONE,
       D_D3DBLENDOP_REVSUBTRACT},
      {"subtract emulated", 3, 0, 0, 0, 0, -1, -1, 1, D_D3DBLEND_INVDESTCOLOR, D_D3DBLEND_ZERO,
       D_D3DBLENDOP_ADD},
      {"multiply", 4, 0, 0, 0, 0, -1, -1, 1, D_D3DBLEND_ZERO, D_D3DBLEND_SRCCOLOR, 1},
      {"reverse subtract", 14, 0, 0, 0, 0, -1, -1, 1, D_D3DBLEND_SRCALPHA, D_D3DBLEND_ONE,
       D_D3DBLENDOP_REVSUBTRACT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GetDirect3DState().nativeBlendOp = c.nativeBlendOp;
    Apply(c.mode, texture_, c.alphaBlend, c.colorKey);
    EXPECT_EQ(sent_.alphaTestEnable, c.test);
    if (c.ref >= 0) {
      EXPECT_EQ(sent_.alphaRef, c.ref);
    }
    if (c.func >= 0) {
      EXPECT_EQ(sent_.alphaFunc, c.func);
    }
    EXPECT_EQ(sent_.alphaBlendEnable, c.blend);
    if (c.src >= 0) {
      EXPECT_EQ(sent_.srcBlend, c.src);
    }
    if (c.dest >= 0) {
      EXPECT_EQ(sent_.destBlend, c.dest);
    }
    EXPECT_EQ(sent_.blendOp, c.op);
  }
}

// Depth brings a test of the texture's alpha (greater than 0), which a keyed
// texture drawn without its transparency must not get: every texel is drawn.
TEST_F(BlendApplyTest, DepthTestsTheTexturesAlphaUnlessItIsAnUnusedKey) {
  const struct {
    const char* name;
    int zEnable, keyedOpaque;
    int test, alphaOp, alphaArg;
  } cases[] = {
      {"depth", 1, 0, 1, D_D3DTOP_SELECTARG1, D_D3DTA_TEXTURE},
      {"depth, unused key", 1, 1, 0, D_D3DTOP_SELECTARG2, D_D3DTA_DIFFUSE},
      {"no depth", 0, 0, 0, D_D3DTOP_SELECTARG2, D_D3DTA_DIFFUSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // keyedTextureOpaque stays set into the following cases, and each row sets both fields again.
    cache_.zEnable = c.zEnable;
    cache_.keyedTextureOpaque = c.keyedOpaque;
    Apply(0, texture_);
    EXPECT_EQ(sent_.alphaTestEnable, c.test);
    if (c.test) {
      EXPECT_EQ(sent_.alphaRef, 0);
      EXPECT_EQ(sent_.alphaFunc, D_D3DCMP_GREATER);
    }
    EXPECT_EQ(sent_.stages[0].alphaOp, c.alphaOp);
    EXPECT_EQ(c.alphaOp == D_D3DTOP_SELECTARG1 ? sent_.stages[0].alphaArg1
                                               : sent_.stages[0].alphaArg2,
              c.alphaArg);
  }
}

TEST_F(BlendApplyTest, AlphaImageInModeZeroUsesAlphaLevelOne) {
  Apply(0, texture_, 1, 0);
  EXPECT_EQ(sent_.stages[0].alphaOp, D_D3DTOP_SELECTARG1);
  EXPECT_EQ(sent_.stages[0].alphaArg1, D_D3DTA_TEXTURE);
}

// Range 0 gives a hard threshold: an alpha test of GREATEREQUAL at the border, with no blending. A
// non-zero range blends with a texture-factor alpha. For border 128 and range 100:
// 128*768/255=385, (768-385)*255/512=190, 255-190=65, so the factor is 0x41FFFFFF with MODULATE2X.
// Border 255 suppresses the draw.
TEST_F(BlendApplyTest, BlendTextureThresholdAndRamp) {
  int blendTexture = 0;
  cache_.blendTexture = FakeDeviceObject<DeviceTexture>(&blendTexture);
  const struct {
    int border, range;
    int test, ref, blend;
    uint32_t factor;
    int stage0AlphaOp, stage1AlphaOp;
  } cases[] = {
      {128, 0, 1, 128, 0, 0x00FFFFFF, D_D3DTOP_ADD, D_D3DTOP_MODULATE},
      {0, 200, 0, -1, 1, 0xFFFFFFFF, D_D3DTOP_ADD, D_D3DTOP_MODULATE},
      {255, 200, 0, -1, 1, 0xFFFFFFFF, D_D3DTOP_SUBTRACT, D_D3DTOP_MODULATE},
      {128, 100, 0, -1, 1, (255u - (768u - 128u * 768 / 255) * 255 / 512) << 24 | 0xFFFFFF, D_D3DTOP_SUBTRACT,
       D_D3DTOP_MODULATE2X},
      {0, 10, 0, -1, 1, 64u << 24 | 0xFFFFFF, D_D3DTOP_ADD, D_D3DTOP_MODULATE4X},
  };
  for (const auto& c : cases) {
    // The trace label joins both parameters; for example border 128 and range 100 give 128100.
    SCOPED_TRACE(c.border * 1000 + c.range);
    cache_.blendBorderParam = c.border;
    cache_.blendRangeParam = c.range;
    Apply(0, texture_);
    EXPECT_EQ(sent_.alphaTestEnable, c.test);
    if (c.ref >= 0) {
      EXPECT_EQ(sent_.alphaRef, c.ref);
      EXPECT_EQ(sent_.alphaFunc, D_D3DCMP_GREATEREQUAL);
    }
    EXPECT_EQ(sent_.alphaBlendEnable, c.blend);
    EXPECT_EQ(sent_.textureFactor, c.factor);
    EXPECT_EQ(sent_.stages[0].alphaOp, c.stage0AlphaOp);
    EXPECT_EQ(sent_.stages[1].alphaOp, c.stage1AlphaOp);
    EXPECT_EQ(cache_.suppressDraw, c.border == 255 ? 1 : 0);
    // The blend texture goes to stage 0, the drawn texture to stage 1, and the batch type becomes
    // 2.
    EXPECT_EQ(ops_.LastTexture(0), &blendTexture);
    EXPECT_EQ(ops_.LastTexture(1), texture_);
    EXPECT_EQ(cache_.batch.type, 2);
  }
}

// After a texture change alone, exactly one SetTexture call goes out. A further apply with nothing
// changed is expected to return -1.
TEST_F(BlendApplyTest, OnlyATextureChangeSendsOneSetTexture) {
  Apply(1, texture_);
  ops_.calls.clear();
  int other = 0;
  SetDeviceTexture(FakeDeviceObject<DeviceTexture>(&other));
  ASSERT_EQ(ApplyDeviceBlendState(nullptr, 1, 0), 0);
  ASSERT_EQ(ops_.calls.size(), 1u);
  EXPECT_EQ(ops_.calls[0].name, "SetTexture");
  EXPECT_EQ(ops_.calls[0].pointer, &other);
  EXPECT_EQ(ApplyDeviceBlendState(nullptr, 1, 0), -1);
}

// The range moves the stage count from 1 to 2, so stage 1's filter is sent once; an identical
// second apply sends it again zero times.
TEST_F(BlendApplyTest, ChangedStageCountResendsTheFilterForTheNewStages) {
  int blendTexture = 0;
  cache_.blendTexture = FakeDeviceObject<DeviceTexture>(&blendTexture);
  cache_.blendRangeParam = 200;
  Apply(0, texture_);
  EXPECT_EQ(sent_.stageCount, 2);
  EXPECT_EQ(ops_.CountSamplerState(1, D_D3DSAMP_MAGFILTER), 1u);
  ops_.calls.clear();
  Apply(0, texture_);
  EXPECT_EQ(ops_.CountSamplerState(1, D_D3DSAMP_MAGFILTER), 0u);
}

// With one stage, stage 1 gets the ending COLOROP record and stage 2 gets nothing.
TEST_F(BlendApplyTest, OneStageSetSendsItsEndRecordAndStops) {
  cache_.forceResend = 1;
  Apply(0, texture_);
  cache_.forceResend = 0;
  EXPECT_EQ(ops_.CountStageState(1, D_D3DTSS_COLOROP), 1u);
  EXPECT_EQ(ops_.CountStageState(2, D_D3DTSS_COLOROP), 0u);
}

// Each untextured mode sets its own stage-0 arguments, and the batch type stays 0.
TEST_F(BlendApplyTest, UntexturedModesBuildTheirOwnStage) {
  Apply(10, nullptr);
  EXPECT_EQ(sent_.stages[0].colorArg1, D_D3DTA_DIFFUSE | D_D3DTA_COMPLEMENT);
  Apply(11, nullptr);
  EXPECT_EQ(sent_.stages[0].colorOp, D_D3DTOP_BLENDDIFFUSEALPHA);
  EXPECT_EQ(sent_.textureFactor, 0xFFFFFFFFu);
  Apply(3, nullptr);
  EXPECT_EQ(sent_.stages[0].colorOp, D_D3DTOP_SELECTARG1);
  EXPECT_EQ(sent_.stages[0].colorArg1, D_D3DTA_DIFFUSE);
  EXPECT_EQ(cache_.batch.type, 0);
}

// Five applications of mode 12 create the white graph only once and use its texture each time.
TEST_F(BlendApplyTest, UntexturedModeTwelveMakesItsWhiteGraphOnceAndUsesIt) {
  for (int i = 0; i < 5; ++i) {
    Apply(12, nullptr);
    EXPECT_EQ(sent_.stages[0].texture, FakeDeviceObject<DeviceTexture>(&fakeCore.texture))
        << "application " << i;
  }
  EXPECT_EQ(fakeCore.created, 1);
  EXPECT_EQ(sent_.stages[0].colorOp, D_D3DTOP_MODULATE4X);
}

TEST_F(BlendApplyTest, AlphaTestOverrideWins) {
  cache_.alphaTestFuncOverride = D_D3DCMP_GREATEREQUAL;
  cache_.alphaTestRefOverride = 99;
  Apply(1, texture_);
  EXPECT_EQ(sent_.alphaTestEnable, 1);
  EXPECT_EQ(sent_.alphaRef, 99);
}

// With range 0 the factor has full colour and alpha 0, so pixel constant 5 holds 1.0 in its first
// slot and 0.0 in its fourth.
TEST_F(BlendApplyTest, TextureFactorGoesToThePixelConstantAsBgra) {
  int blendTexture = 0;
  cache_.blendTexture = FakeDeviceObject<DeviceTexture>(&blendTexture);
  cache_.blendBorderParam = 10;
  cache_.blendRangeParam = 0;
  Apply(0, texture_);
  const float* c5 = cache_.psConstants[5];
  EXPECT_FLOAT_EQ(c5[0], 1.0f);
  EXPECT_FLOAT_EQ(c5[3], 0.0f);
}

// Setting a user description applies it at once, with -1 leaving the blend factors and op unset;
// passing null turns it off again.
TEST_F(BlendApplyTest, UserDescriptionIsAppliedAtOnceAndThenDropped) {
  DeviceBlendInfo info = {};
  info.alphaTestEnable = 1;
  info.alphaRef = 5;
  info.alphaFunc = D_D3DCMP_GREATER;
  info.srcBlend = info.destBlend = info.blendOp = -1;
  info.stageCount = 0;
  info.stages[0] = GetStageSetBlock(0, 0, 0, 0, 0).stages[1];
  SetUserDeviceBlendInfo(&info, 0);
  EXPECT_EQ(sent_.alphaRef, 5);
  EXPECT_EQ(cache_.userBlendActive, 1);
  SetUserDeviceBlendInfo(nullptr, 0);
  EXPECT_EQ(cache_.userBlendActive, 0);
}

// created is set to 1 so the lookup hook resolves the stage's graph to the fake texture.
TEST_F(BlendApplyTest, AUserDescriptionTakesEachStagesTextureFromItsGraph) {
  fakeCore.created = 1;
  DeviceBlendInfo info = {};
  info.srcBlend = info.destBlend = info.blendOp = -1;
  info.stageCount = 1;
  info.stages[0] = GetStageSetBlock(0, 0, 0, 0, 0).stages[0];
  info.stages[0].graph = FakeCore::kGraph;
  info.stages[1] = GetStageSetBlock(0, 0, 0, 0, 0).stages[1];
  SetUserDeviceBlendInfo(&info, 0);
  EXPECT_EQ(ops_.LastTexture(0), FakeDeviceObject<DeviceTexture>(&fakeCore.texture));
  EXPECT_EQ(sent_.stages[0].texture, FakeDeviceObject<DeviceTexture>(&fakeCore.texture));
  SetUserDeviceBlendInfo(nullptr, 0);
}

// Checks the stage count and the chosen operations of GetStageSetBlock for chosen index
// combinations.
TEST(StageSetTableTest, BlocksFollowTheirIndexRules) {
  // Alpha level 1 with alpha modulate adds the fourth stage.
  EXPECT_EQ(GetStageSetBlock(0, 1, 0, 1, 1).count, 4);
  EXPECT_EQ(GetStageSetBlock(0, 1, 0, 0, 1).count, 3);
  EXPECT_EQ(GetStageSetBlock(3, 1, 1, 1, 2).count, 3);
  EXPECT_EQ(GetStageSetBlock(1, 0, 0, 0, 0).count, 2);
  EXPECT_EQ(GetStageSetBlock(3, 0, 1, 0, 0).stages[0].colorOp, D_D3DTOP_MODULATE4X);
  EXPECT_EQ(GetStageSetBlock(0, 0, 1, 0, 0).stages[0].colorOp, D_D3DTOP_MODULATE);
  const StageSetBlock& block = GetStageSetBlock(2, 0, 0, 1, 2);
  EXPECT_EQ(block.stages[0].alphaOp, D_D3DTOP_MODULATE);
  EXPECT_EQ(block.stages[1].alphaOp, D_D3DTOP_DISABLE);
  EXPECT_EQ(block.stages[1].texCoordIndex, -1);
}

}  // namespace
