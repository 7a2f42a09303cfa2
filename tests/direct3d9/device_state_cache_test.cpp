/*
 * Tests the device state cache, whose setters send a render, sampler or stage state only when the
 * value differs from the cached one or forceResend is set. A real change first flushes any pending
 * vertex batch. Setters refuse or quietly ignore calls when no device ops are installed. The
 * fixture's recording ops (ops_) count each device call, and cache_ is the same global cache the
 * setters read and write, so tests preset its fields to force or skip a change. Compile-time
 * checks keep textures and surfaces from being passed for one another.
 */
#include "direct3d9/device_state_cache.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "direct3d9/d3d_types.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"
#include "support/recording_device_ops.h"

namespace {

// A texture is not taken where a render target belongs, nor a surface where
// a texture does, down to the device's own calls.
static_assert(std::is_invocable_v<decltype(&SetDeviceRenderTarget), DeviceSurface*> &&
              !std::is_invocable_v<decltype(&SetDeviceRenderTarget), DeviceTexture*>);
static_assert(std::is_invocable_v<decltype(&SetDeviceTexture), DeviceTexture*> &&
              !std::is_invocable_v<decltype(&SetDeviceTexture), DeviceSurface*>);
// The blend-texture setter, taking a texture and two ints, rejects a surface as well.
static_assert(!std::is_invocable_v<decltype(&SetDeviceBlendTexture), DeviceSurface*, int, int>);
// The same split holds one level down, on the device ops interface itself.
static_assert(!std::is_invocable_v<decltype(&DeviceOps::SetRenderTarget), DeviceOps&, uint32_t,
                                   DeviceTexture*>);
static_assert(!std::is_invocable_v<decltype(&DeviceOps::SetTexture), DeviceOps&, uint32_t,
                                   DeviceSurface*>);

class DeviceStateCacheTest : public RecordingDeviceTest {
 protected:
  // Leaves one vertex pending so that a flush shows as a draw.
  void QueueVertex() {
    // One point vertex is appended and committed, so the batch count reads 1 until a flush draws
    // it.
    AppendBatchVertices(D_D3DPT_POINTLIST, 1);
    CommitBatchVertices(1);
  }
  // A reference to the global cache, so writes here change what the setters compare against.
  DeviceStateCache& cache_ = GetDeviceStateCache();
};

// Each setter is called twice with one value, and only the first reaches the device because the
// second matches the cache; with forceResend set, the unchanged value is sent again, bringing the
// count to 2.
TEST_F(DeviceStateCacheTest, SameValueTwiceIsSentOnceUnlessForced) {
  struct Case {
    const char* name;
    int (*set)();
    uint32_t state;
  } cases[] = {
      {"ZEnable", [] { return SetDeviceZEnable(0); }, D_D3DRS_ZENABLE},
      {"ZWrite", [] { return SetDeviceZWriteEnable(1); }, D_D3DRS_ZWRITEENABLE},
      {"ZFunc", [] { return SetDeviceZFunc(7); }, D_D3DRS_ZFUNC},
      {"FogEnable", [] { return SetDeviceFogEnable(1); }, D_D3DRS_FOGENABLE},
      {"FogColor", [] { return SetDeviceFogColor(0xFF102030); }, D_D3DRS_FOGCOLOR},
      {"Lighting", [] { return SetDeviceLighting(1); }, D_D3DRS_LIGHTING},
      {"Cull", [] { return SetDeviceCullMode(2); }, D_D3DRS_CULLMODE},
      {"Diffuse", [] { return SetDeviceDiffuseSource(1); }, D_D3DRS_DIFFUSEMATERIALSOURCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ops_.calls.clear();
    // Presetting zEnable to 1 makes the ZEnable case, which sets 0, a real change; the call log is
    // cleared per case but the cache is not.
    cache_.zEnable = 1;
    EXPECT_EQ(c.set(), 0);
    EXPECT_EQ(c.set(), 0);
    EXPECT_EQ(ops_.CountRenderState(c.state), 1u);
    cache_.forceResend = 1;
    c.set();
    cache_.forceResend = 0;
    EXPECT_EQ(ops_.CountRenderState(c.state), 2u);
  }
}

// Setting ZFunc to its cached 4 leaves the queued vertex pending; changing it to 5 flushes first,
// giving one draw and an empty batch.
TEST_F(DeviceStateCacheTest, OnlyARealChangeFlushesTheBatch) {
  SetDeviceZFunc(4);
  QueueVertex();
  SetDeviceZFunc(4);
  EXPECT_EQ(ops_.Count("DrawPrimitiveUP"), 0u);
  EXPECT_EQ(cache_.batch.count, 1);
  SetDeviceZFunc(5);
  EXPECT_EQ(ops_.Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(cache_.batch.count, 0);
}

// With no ops installed, setters that need the device return -1, while cull mode and fog colour
// return 0 without touching the cache, so cullMode stays 0.
TEST_F(DeviceStateCacheTest, EverySetterRefusesOrIgnoresWithoutADevice) {
  InstallDeviceOps(nullptr);
  EXPECT_EQ(SetDeviceFilterMode(1), -1);
  EXPECT_EQ(SetDeviceZEnable(1), -1);
  EXPECT_EQ(SetDeviceBlendMode(1, 0, 0), -1);
  EXPECT_EQ(SetDeviceViewportRect(0, 0, 10, 10), -1);
  EXPECT_EQ(SetDeviceCullMode(2), 0);
  EXPECT_EQ(SetDeviceFogColor(1), 0);
  EXPECT_EQ(FlushVertexBatch(), -1);
  EXPECT_EQ(cache_.cullMode, 0);
}

// Mode 3 is refused with -1, but only after the batch has been flushed, and the cached mode stays
// 1.
TEST_F(DeviceStateCacheTest, UnknownFilterModeFlushesAndKeepsTheCache) {
  cache_.filterMode = 1;
  QueueVertex();
  EXPECT_EQ(SetDeviceFilterMode(3), -1);
  EXPECT_EQ(ops_.Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(cache_.filterMode, 1);
}

// With two stages in use, mode 2 sends an anisotropic min filter and a linear mip filter to stage
// 1, and nothing to stage 2.
TEST_F(DeviceStateCacheTest, FilterModeGoesToEachStageInUse) {
  cache_.sentBlend.stageCount = 2;
  cache_.filterMode = 3;
  ASSERT_EQ(SetDeviceFilterMode(2), 0);
  EXPECT_EQ(ops_.LastSamplerState(1, D_D3DSAMP_MINFILTER), D_D3DTEXF_ANISOTROPIC);
  EXPECT_EQ(ops_.LastSamplerState(1, D_D3DSAMP_MIPFILTER), D_D3DTEXF_LINEAR);
  EXPECT_EQ(ops_.CountSamplerState(2, D_D3DSAMP_MINFILTER), 0u);
}

// A request of 0 is sent as 1, and only to stages whose cached value differs: stage 0 (4) gets one
// send, stage 1 (already 1) none. Repeating 0 still counts as a change, because 0 is compared with
// the cached 1 before clamping, so the batch flushes while no stage is resent.
TEST_F(DeviceStateCacheTest, AnisotropyBelowOneIsSentAsOneAndComparedBeforeTheClamp) {
  cache_.sentBlend.stageCount = 2;
  cache_.maxAnisotropy = 4;
  cache_.stageMaxAnisotropy[0] = 4;
  cache_.stageMaxAnisotropy[1] = 1;
  SetDeviceMaxAnisotropy(0);
  EXPECT_EQ(ops_.CountSamplerState(0, D_D3DSAMP_MAXANISOTROPY), 1u);
  EXPECT_EQ(ops_.CountSamplerState(1, D_D3DSAMP_MAXANISOTROPY), 0u);
  EXPECT_EQ(cache_.maxAnisotropy, 1);
  QueueVertex();
  ops_.calls.clear();
  SetDeviceMaxAnisotropy(0);
  EXPECT_EQ(ops_.Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(ops_.Count("SetSamplerState"), 0u);
}

// Code 1 sends CCW, 2 sends CW, 0 sends NONE and any other code, such as 5, sends CCW; the cache
// keeps the code as given. The -1 start makes the first case a change.
TEST_F(DeviceStateCacheTest, CullModeCodes) {
  const struct {
    int code;
    uint32_t sent;
  } cases[] = {{1, D_D3DCULL_CCW}, {2, D_D3DCULL_CW}, {0, D_D3DCULL_NONE}, {5, D_D3DCULL_CCW}};
  cache_.cullMode = -1;
  for (const auto& c : cases) {
    SetDeviceCullMode(c.code);
    EXPECT_EQ(ops_.LastRenderState(D_D3DRS_CULLMODE), c.sent) << c.code;
    EXPECT_EQ(cache_.cullMode, c.code);
  }
}

// Going from null to a texture marks both the texture and the blend dirty, while going from one
// texture to another marks only the texture.
TEST_F(DeviceStateCacheTest, TextureChangesMarkTheBlendOnlyBetweenNullAndATexture) {
  int a = 0, b = 0;
  SetDeviceTexture(FakeDeviceObject<DeviceTexture>(&a));
  EXPECT_EQ(cache_.textureDirty, 1);
  EXPECT_EQ(cache_.blendDirty, 1);
  cache_.textureDirty = cache_.blendDirty = 0;
  SetDeviceTexture(FakeDeviceObject<DeviceTexture>(&b));
  EXPECT_EQ(cache_.textureDirty, 1);
  EXPECT_EQ(cache_.blendDirty, 0);
}

// Parameters of -1 keep the cached border and range. Repeating the same texture and values leaves
// the blend clean, and with a null texture, changing the parameters alone does not mark it either.
TEST_F(DeviceStateCacheTest, BlendTextureKeepsParametersGivenAsMinusOne) {
  int storage = 0;
  DeviceTexture* const texture = FakeDeviceObject<DeviceTexture>(&storage);
  cache_.blendBorderParam = 40;
  cache_.blendRangeParam = 90;
  SetDeviceBlendTexture(texture, -1, -1);
  EXPECT_EQ(cache_.blendTexture, texture);
  EXPECT_EQ(cache_.blendBorderParam, 40);
  EXPECT_EQ(cache_.blendRangeParam, 90);
  cache_.blendDirty = 0;
  SetDeviceBlendTexture(texture, 40, 90);
  EXPECT_EQ(cache_.blendDirty, 0);
  SetDeviceBlendTexture(nullptr, 0, 0);
  EXPECT_EQ(cache_.blendTexture, nullptr);
  cache_.blendDirty = 0;
  SetDeviceBlendTexture(nullptr, 7, 7);
  EXPECT_EQ(cache_.blendDirty, 0);
}

// Only the end moves (20 to 40), so only FOGEND is sent. With shaders in use, vertex constant 10
// gets end/(end-start) = 40/30 and -1/(end-start) = -1/30.
TEST_F(DeviceStateCacheTest, FogRangeSendsOnlyTheValueThatChanged) {
  GetDirect3DState().shadersInUse = 1;
  cache_.fogStart = 10.0f;
  cache_.fogEnd = 20.0f;
  SetDeviceFogRange(10.0f, 40.0f);
  EXPECT_EQ(ops_.CountRenderState(D_D3DRS_FOGSTART), 0u);
  EXPECT_EQ(ops_.CountRenderState(D_D3DRS_FOGEND), 1u);
  EXPECT_EQ(ops_.Count("SetVertexShaderConstantF"), 1u);
  EXPECT_FLOAT_EQ(cache_.vsConstants[10][0], 40.0f / 30.0f);
  EXPECT_FLOAT_EQ(cache_.vsConstants[10][1], -1.0f / 30.0f);
}

// highestLight follows the top enabled index down to the next enabled one, and reads 0 once none
// is enabled.
TEST_F(DeviceStateCacheTest, HighestEnabledLightWalksDownWhenTheTopOneGoesOff) {
  EnableDeviceLight(2, 1);
  EnableDeviceLight(5, 1);
  EXPECT_EQ(cache_.highestLight, 5);
  EnableDeviceLight(5, 0);
  EXPECT_EQ(cache_.highestLight, 2);
  EnableDeviceLight(2, 0);
  EXPECT_EQ(cache_.highestLight, 0);
}

// Light 1's ambient times the white material ambient shows up in vertex constant 25 and pixel
// constant 14, while light 5 still becomes the highest. The ambient colour 0xFF804020 lands in
// register 1 of both sets, with red at 128/255 and blue at 32/255.
TEST_F(DeviceStateCacheTest, AmbientConstantsCoverOnlyTheFirstFourLights) {
  D_D3DMATERIAL9 material = {};
  material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  SetDeviceMaterial(&material);
  D_D3DLIGHT9 light = {};
  light.Type = D_D3DLIGHT_POINT;
  light.Ambient = {0.5f, 0.25f, 0.125f, 1.0f};
  SetDeviceLight(5, &light);
  SetDeviceLight(1, &light);
  EnableDeviceLight(5, 1);
  EnableDeviceLight(1, 1);
  EXPECT_EQ(cache_.highestLight, 5);
  EXPECT_FLOAT_EQ(cache_.vsConstants[18 + 7][1], 0.25f);
  EXPECT_FLOAT_EQ(cache_.psConstants[11 + 3][2], 0.125f);
  SetDeviceAmbientColor(0xFF804020);
  EXPECT_NEAR(cache_.vsConstants[1][0], 128 / 255.0f, 1e-6);
  EXPECT_NEAR(cache_.psConstants[1][2], 32 / 255.0f, 1e-6);
}

// A viewport set during a scene ends the scene. A second viewport differing only in MinZ is not
// sent, and the cached MinZ stays 0.
TEST_F(DeviceStateCacheTest, ViewportIgnoresDepthRangeAndEndsTheScene) {
  GetDirect3DState().inScene = 1;
  D_D3DVIEWPORT9 viewport = {0, 0, 320, 240, 0.0f, 1.0f};
  SetDeviceViewport(&viewport);
  EXPECT_EQ(ops_.Count("EndScene"), 1u);
  viewport.MinZ = 0.5f;
  SetDeviceViewport(&viewport);
  EXPECT_EQ(ops_.Count("SetViewport"), 1u);
  EXPECT_FLOAT_EQ(cache_.viewport.MinZ, 0.0f);
}

// When the device reports failure, the setter returns -1 and the cached width stays 0.
TEST_F(DeviceStateCacheTest, RefusedViewportLeavesTheCache) {
  ops_.failWith = -2147467259;
  D_D3DVIEWPORT9 viewport = {1, 2, 30, 40, 0.0f, 1.0f};
  EXPECT_EQ(SetDeviceViewport(&viewport), -1);
  EXPECT_EQ(cache_.viewport.Width, 0u);
}

// The viewport becomes the whole surface at the size the ops report (256 x 128), and setting the
// same target again sends nothing.
TEST_F(DeviceStateCacheTest, RenderTargetSetsTheViewportToTheWholeSurface) {
  int storage = 0;
  DeviceSurface* const surface = FakeDeviceObject<DeviceSurface>(&storage);
  ops_.surfaceWidth = 256;
  ops_.surfaceHeight = 128;
  SetDeviceRenderTarget(surface);
  EXPECT_EQ(cache_.renderTarget, surface);
  EXPECT_EQ(cache_.viewport.Width, 256u);
  EXPECT_EQ(cache_.viewport.Height, 128u);
  SetDeviceRenderTarget(surface);
  EXPECT_EQ(ops_.Count("SetRenderTarget"), 1u);
}

// Stage -1 covers stages 0 to 3: each stores the matrix and gets DISABLE flags because the enable
// is 0, while stage 4 is untouched. For stage 5, a disabled call sends nothing; enabling twice
// sends the flags once but the transform both times.
TEST_F(DeviceStateCacheTest, TextureTransformForAllStagesStoresTheMatrixEvenWhenOff) {
  Matrix44 m = {};
  m.m[3][0] = 7.0f;
  SetDeviceTextureTransform(-1, 0, &m);
  for (int s = 0; s < 4; ++s) {
    EXPECT_FLOAT_EQ(cache_.textureMatrix[s].m[3][0], 7.0f);
    EXPECT_EQ(ops_.LastStageState(s, D_D3DTSS_TEXTURETRANSFORMFLAGS), D_D3DTTFF_DISABLE);
  }
  EXPECT_FLOAT_EQ(cache_.textureMatrix[4].m[3][0], 0.0f);
  ops_.calls.clear();
  SetDeviceTextureTransform(5, 0, &m);
  EXPECT_TRUE(ops_.calls.empty());
  SetDeviceTextureTransform(5, 1, &m);
  SetDeviceTextureTransform(5, 1, &m);
  EXPECT_EQ(ops_.CountStageState(5, D_D3DTSS_TEXTURETRANSFORMFLAGS), 1u);
  EXPECT_EQ(ops_.Count("SetTransform"), 2u);
}

// Stage -1 sends three address states to each of 8 stages, 24 calls from stage 7 down to stage 0's
// W. A repeat sends nothing, stage 8 is refused, and setting only V on stage 3 leaves U as wrap.
TEST_F(DeviceStateCacheTest, AddressForAllStagesGoesFromStageSevenDown) {
  EXPECT_EQ(SetDeviceTextureAddress(D_D3DTADDRESS_WRAP, -1), 0);
  ASSERT_EQ(ops_.Count("SetSamplerState"), 24u);
  EXPECT_EQ(ops_.calls.front().a, 7u);
  EXPECT_EQ(ops_.calls.back().a, 0u);
  EXPECT_EQ(ops_.calls.back().b, D_D3DSAMP_ADDRESSW);
  ops_.calls.clear();
  SetDeviceTextureAddress(D_D3DTADDRESS_WRAP, -1);
  EXPECT_TRUE(ops_.calls.empty());
  EXPECT_EQ(SetDeviceTextureAddress(D_D3DTADDRESS_WRAP, 8), -1);
  SetDeviceTextureAddressV(D_D3DTADDRESS_CLAMP, 3);
  EXPECT_EQ(cache_.addressV[3], D_D3DTADDRESS_CLAMP);
  EXPECT_EQ(cache_.addressU[3], D_D3DTADDRESS_WRAP);
}

// While shaders are not in use, constants go only into the cache; once in use, one pixel constant
// at register 31 is sent.
TEST_F(DeviceStateCacheTest, ShaderConstantsReachTheDeviceOnlyWhileShadersAreInUse) {
  const float value[4] = {1, 2, 3, 4};
  SetVertexShaderConstants(1, 40, value);
  EXPECT_EQ(ops_.Count("SetVertexShaderConstantF"), 0u);
  EXPECT_FLOAT_EQ(cache_.vsConstants[40][3], 4.0f);
  GetDirect3DState().shadersInUse = 1;
  SetPixelShaderConstants(1, 31, value);
  EXPECT_EQ(ops_.Count("SetPixelShaderConstantF"), 1u);
  // Registers beyond the shadow are refused rather than written past it.
  SetPixelShaderConstants(2, 31, value);
  EXPECT_EQ(ops_.Count("SetPixelShaderConstantF"), 1u);
}

}  // namespace
