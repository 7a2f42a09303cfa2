/*
 * Tests draw preparation and the default device states against a recording device, where `ops_`
 * from `RecordingDeviceTest` logs each device call by name and arguments. Each test sets core
 * inputs or `DeviceStateCache` fields, calls `PrepareDeviceDraw`, `InitializeDeviceStates`,
 * `ResetDeviceDefaultStates` or `ResendAllDeviceStates`, then checks which calls were sent or
 * skipped and what the cache now holds. `DevicePrepareTest` initializes in `SetUp` and clears the
 * log, so only calls made by the test body are counted. `DefaultStatesTest` leaves initialization
 * to each test, so inputs can be changed before the first `InitializeDeviceStates`.
 */
#include "direct3d9/device_prepare.h"

#include <gtest/gtest.h>

#include "direct3d9/core_inputs.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_default_states.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"
#include "support/recording_device_ops.h"

namespace {

// The fixture prepares default states once, then empties the call log so each test counts only its
// own device calls.
class DevicePrepareTest : public RecordingDeviceTest {
 protected:
  void SetUp() override {
    RecordingDeviceTest::SetUp();
    InitializeDeviceStates();
    ops_.calls.clear();
  }
  DeviceStateCache& cache_ = GetDeviceStateCache();
  DeviceCoreInputs& inputs_ = GetDeviceCoreInputs();
  int textureStorage_ = 0;
  // The tests compare only this pointer's identity against `cache_.drawTexture`.
  DeviceTexture* const texture_ = FakeDeviceObject<DeviceTexture>(&textureStorage_);
};

TEST_F(DevicePrepareTest, TransparencyKeysPerImageModeAndFilter) {
  const struct {
    const char* name;
    uint8_t alphaByte, keyByte;
    int mode, filter, flags;
    int alphaBlend, colorKey;
    // For each case, byte 1 of the image flags carries `alphaByte` and byte 7 carries `keyByte`. A
    // keyed image with point filtering uses the colour key. Bilinear filtering turns it into alpha
    // blending unless `kDrawKeepAlphaTest` is given. Add mode (2) blends even with that flag.
    // Without `kDrawUseTransparency`, a keyed texture is instead marked `keyedOpaque`.
    int keyedOpaque;  // the texture's alpha is a key this draw does not use
  } cases[] = {
      {"alpha image, point", 1, 0, 0, 0, kDrawUseTransparency, 1, 0, 0},
      {"keyed, point", 0, 1, 0, 0, kDrawUseTransparency, 0, 1, 0},
      {"keyed, bilinear", 0, 1, 0, 1, kDrawUseTransparency, 1, 0, 0},
      {"keyed, bilinear, keep test", 0, 1, 0, 1, kDrawUseTransparency | kDrawKeepAlphaTest, 0, 1, 0},
      {"keyed, add", 0, 1, 2, 0, kDrawUseTransparency | kDrawKeepAlphaTest, 1, 0, 0},
      {"keyed, no transparency", 0, 1, 0, 0, 0, 0, 0, 1},
      {"keyed, add, no transparency", 0, 1, 2, 0, 0, 0, 0, 1},
      {"alpha image, no transparency", 1, 0, 0, 0, 0, 0, 0, 0},
      {"opaque image", 0, 0, 1, 0, kDrawUseTransparency, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t imageFlags[8] = {1, c.alphaByte, 0, 0, 0, 0, 0, c.keyByte};
    inputs_.blendMode = c.mode;
    inputs_.filterMode = c.filter;
    // The same cache is reused across cases, so each case also checks that the previous case's
    // settings are overwritten.
    PrepareDeviceDraw(imageFlags, texture_, c.flags);
    EXPECT_EQ(cache_.alphaBlendTexture, c.alphaBlend);
    EXPECT_EQ(cache_.colorKey, c.colorKey);
    EXPECT_EQ(cache_.keyedTextureOpaque, c.keyedOpaque);
    EXPECT_EQ(cache_.drawTexture, texture_);
  }
}

TEST_F(DevicePrepareTest, ABoxModulatesColourAndDropsTheTexture) {
  uint8_t imageFlags[8] = {1, 1, 0, 0, 0, 0, 0, 0};
  PrepareDeviceDraw(imageFlags, texture_, kDrawUseTransparency);
  // A box draw with no image and no texture replaces the first draw's transparency and texture
  // settings.
  PrepareDeviceDraw(nullptr, nullptr, kDrawColorModulate);
  EXPECT_EQ(cache_.colorModulate, 1);
  EXPECT_EQ(cache_.alphaBlendTexture, 0);
  EXPECT_EQ(cache_.colorKey, 0);
  EXPECT_EQ(cache_.drawTexture, nullptr);
  EXPECT_EQ(GetDirect3DState().lastDrawFlags, kDrawColorModulate);
}

TEST_F(DevicePrepareTest, AnIdenticalSecondDrawReachesNoDevice) {
  uint8_t imageFlags[8] = {1, 1, 0, 0, 0, 0, 0, 0};
  inputs_.blendMode = 1;
  inputs_.drawBright = 0x808080;
  PrepareDeviceDraw(imageFlags, texture_, kDrawUseTransparency);
  ops_.calls.clear();
  // Six vertices are queued between the two calls. Unchanged state must not flush them, so the
  // count stays at 6.
  AppendBatchVertices(D_D3DPT_TRIANGLELIST, 6);
  CommitBatchVertices(6);
  PrepareDeviceDraw(imageFlags, texture_, kDrawUseTransparency);
  EXPECT_TRUE(ops_.calls.empty());
  EXPECT_EQ(cache_.batch.count, 6);
}

TEST_F(DevicePrepareTest, WithoutAddressModesAWrappedStageGoesBackToClamp) {
  // Stage 1 is switched to wrap before the log is cleared.
  SetDeviceTextureAddress(D_D3DTADDRESS_WRAP, 1);
  ops_.calls.clear();
  // With no `kDrawAddressModes`, the wrapped stage is put back to clamp on U and W, and stage 0
  // receives no address call.
  PrepareDeviceDraw(nullptr, nullptr, 0);
  EXPECT_EQ(ops_.LastSamplerState(1, D_D3DSAMP_ADDRESSU), D_D3DTADDRESS_CLAMP);
  EXPECT_EQ(ops_.LastSamplerState(1, D_D3DSAMP_ADDRESSW), D_D3DTADDRESS_CLAMP);
  EXPECT_EQ(ops_.CountSamplerState(0, D_D3DSAMP_ADDRESSU), 0u);
}

TEST_F(DevicePrepareTest, AddressModesFromTheDrawSettingsLeaveW) {
  inputs_.addressU[2] = D_D3DTADDRESS_WRAP;
  inputs_.addressW[2] = D_D3DTADDRESS_WRAP;
  // The flag copies U from the draw inputs, but W is never sent even though the inputs set it to
  // wrap.
  PrepareDeviceDraw(nullptr, nullptr, kDrawAddressModes);
  EXPECT_EQ(ops_.LastSamplerState(2, D_D3DSAMP_ADDRESSU), D_D3DTADDRESS_WRAP);
  EXPECT_EQ(ops_.CountSamplerState(2, D_D3DSAMP_ADDRESSW), 0u);
}

TEST_F(DevicePrepareTest, DepthSetsFollowTheDrawKind) {
  // After initialization, depth testing is on and depth writes are off.
  EXPECT_EQ(cache_.zEnable, 1);
  EXPECT_EQ(cache_.zWriteEnable, 0);
  PrepareDeviceDraw(nullptr, nullptr, kDraw3DDepth);
  EXPECT_EQ(cache_.zWriteEnable, 1);
  EXPECT_EQ(ops_.LastRenderState(D_D3DRS_ZWRITEENABLE), 1);
  // Turning off `depth2D.zEnable` affects the next plain 2D draw.
  inputs_.depth2D.zEnable = 0;
  PrepareDeviceDraw(nullptr, nullptr, 0);
  EXPECT_EQ(cache_.zEnable, 0);
  EXPECT_EQ(ops_.LastRenderState(D_D3DRS_ZENABLE), 0);
  // Z off leaves the other three cached values as they were.
  EXPECT_EQ(cache_.zWriteEnable, 1);
}

TEST_F(DevicePrepareTest, ShadersAreUnsetAndTheFormatSentAgain) {
  int shader = 0;
  cache_.vertexShader = FakeDeviceObject<IDirect3DVertexShader9>(&shader);
  cache_.pixelShader = FakeDeviceObject<IDirect3DPixelShader9>(&shader);
  // Any non-zero format works here. The check is that it is reset to 0 afterwards, so the next
  // fixed-function draw must send its format again.
  cache_.fvf = 0x144;
  PrepareDeviceDraw(nullptr, nullptr, 0);
  EXPECT_EQ(ops_.Count("SetVertexShader"), 1u);
  EXPECT_EQ(ops_.Count("SetPixelShader"), 1u);
  EXPECT_EQ(cache_.fvf, 0u);
  cache_.vertexShader = FakeDeviceObject<IDirect3DVertexShader9>(&shader);
  ops_.calls.clear();
  // `kDrawKeepShaders` leaves the vertex shader bound.
  PrepareDeviceDraw(nullptr, nullptr, kDrawKeepShaders);
  EXPECT_EQ(ops_.Count("SetVertexShader"), 0u);
}

TEST_F(DevicePrepareTest, LightingFollowsTheDrawAndTheCoreMaterial) {
  // The draw consumes the changed flag and copies the material into the cache.
  inputs_.materialChanged = 1;
  inputs_.material.Power = 3.0f;
  PrepareDeviceDraw(nullptr, nullptr, kDrawLighting);
  EXPECT_EQ(inputs_.materialChanged, 0);
  EXPECT_FLOAT_EQ(cache_.material.Power, 3.0f);
  EXPECT_EQ(cache_.diffuseFromVertex, 1);
  // A draw without `kDrawLighting` switches lighting off.
  PrepareDeviceDraw(nullptr, nullptr, 0);
  EXPECT_EQ(cache_.lightingEnable, 0);
}

class DefaultStatesTest : public RecordingDeviceTest {
 protected:
  DeviceStateCache& cache_ = GetDeviceStateCache();
};

TEST_F(DefaultStatesTest, StartLeavesOnePointQueuedAtTheCorner) {
  InitializeDeviceStates();
  EXPECT_EQ(cache_.batch.count, 1);
  EXPECT_EQ(cache_.batch.primitiveType, D_D3DPT_POINTLIST);
  EXPECT_EQ(GetDirect3DState().inScene, 1);
  // A rectangle is another primitive: the point is drawn first.
  ops_.calls.clear();
  AppendBatchVertices(D_D3DPT_TRIANGLELIST, 6);
  ASSERT_EQ(ops_.Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(ops_.calls.back().a, static_cast<uint32_t>(D_D3DPT_POINTLIST));
  EXPECT_EQ(ops_.calls.back().b, 1u);
}

TEST_F(DefaultStatesTest, FirstFilterModeIsNeverSkipped) {
  InitializeDeviceStates();
  EXPECT_EQ(cache_.filterMode, 0);  // the start's own preparation set it
  // The cache is forced to differ from the request, so the change flushes the 6 pending vertices
  // and takes the new mode.
  cache_.filterMode = 3;
  AppendBatchVertices(D_D3DPT_TRIANGLELIST, 6);
  CommitBatchVertices(6);
  ops_.calls.clear();
  EXPECT_EQ(SetDeviceFilterMode(0), 0);
  EXPECT_EQ(ops_.Count("DrawPrimitiveUP"), 1u);
  EXPECT_EQ(cache_.filterMode, 0);
}

TEST_F(DefaultStatesTest, AddressModesLeftAtZeroBecomeClamp) {
  // A zero address mode is replaced by clamp both in the inputs and on the device.
  GetDeviceCoreInputs().addressV[4] = 0;
  InitializeDeviceStates();
  EXPECT_EQ(GetDeviceCoreInputs().addressV[4], D_D3DTADDRESS_CLAMP);
  EXPECT_EQ(ops_.LastSamplerState(4, D_D3DSAMP_ADDRESSV), D_D3DTADDRESS_CLAMP);
}

TEST_F(DefaultStatesTest, ResetSetsTheFixedTextureCoordinateIndexes) {
  // With `tssTempRegister` set, stages 0..3 must get the texture coordinate indexes listed in
  // `expected`, and each stage's result goes to the current register.
  GetDirect3DState().tssTempRegister = 1;
  ResetDeviceDefaultStates();
  const int expected[4] = {0, 1, 1, 0};
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(ops_.LastStageState(s, D_D3DTSS_TEXCOORDINDEX), expected[s]);
    EXPECT_EQ(ops_.LastStageState(s, D_D3DTSS_RESULTARG), D_D3DTA_CURRENT);
  }
  EXPECT_FLOAT_EQ(cache_.psConstants[0][1], 0.5f);
  EXPECT_FLOAT_EQ(cache_.vsConstants[0][1], 1.0f);
}

TEST_F(DefaultStatesTest, ResendAllSendsOnlyLightsThatWereSet) {
  InitializeDeviceStates();
  D_D3DLIGHT9 light = {};
  light.Type = D_D3DLIGHT_DIRECTIONAL;
  // Only light 7 is ever set, and it is then disabled, so the resend must send just that light and
  // enable it with 0.
  SetDeviceLight(7, &light);
  EnableDeviceLight(7, 0);
  SetDeviceAmbientColor(0xFF808080);
  ops_.calls.clear();
  ResendAllDeviceStates();
  ASSERT_EQ(ops_.Count("SetLight"), 1u);
  EXPECT_EQ(ops_.LastRenderState(D_D3DRS_AMBIENT), 0xFF808080);
  size_t enables = 0;
  for (const DeviceCall& call : ops_.calls)
    if (call.name == "LightEnable") {
      ++enables;
      EXPECT_EQ(call.a, 7u);
      EXPECT_EQ(call.b, 0u);
    }
  EXPECT_EQ(enables, 1u);
  // The resend finishes with `forceResend` cleared.
  EXPECT_EQ(cache_.forceResend, 0);
}

TEST_F(DefaultStatesTest, ResendAllDropsPendingVerticesAndForcesEveryState) {
  InitializeDeviceStates();
  ops_.calls.clear();
  // The point queued by initialization is dropped without being drawn. Every state is sent
  // regardless of the cache, so cull mode goes out at least twice and the viewport twice.
  ResendAllDeviceStates();
  EXPECT_EQ(ops_.Count("DrawPrimitiveUP"), 0u);
  EXPECT_EQ(cache_.batch.count, 0);
  EXPECT_GE(ops_.CountRenderState(D_D3DRS_CULLMODE), 2u);
  EXPECT_GE(ops_.CountRenderState(D_D3DRS_ZFUNC), 1u);
  EXPECT_EQ(ops_.Count("SetViewport"), 2u);
}

}  // namespace
