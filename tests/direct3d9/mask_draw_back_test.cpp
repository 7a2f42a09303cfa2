// The mask's draw-back as the device sees it: the rectangle drawn from the
// screen texture through the image texture's alpha test, and every state it
// changes for that put back afterwards.
#include "direct3d9/mask_draw_back.h"

#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "direct3d9/d3d_types.h"
#include "direct3d9/device_default_states.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"
#include "support/recording_device_ops.h"

namespace {

struct Vertex {
  float x, y, z, rhw;
  uint32_t color;
  float u, v;
};

// Keeps the vertices of each draw, which the caller owns only during the call.
class VertexKeepingOps : public RecordingDeviceOps {
 public:
  std::vector<Vertex> drawn;
  long DrawPrimitiveUP(int primitiveType, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride) override {
    if (stride == sizeof(Vertex) && primitiveType == D_D3DPT_TRIANGLESTRIP) {
      const size_t first = drawn.size();
      drawn.resize(first + primitiveCount + 2);
      memcpy(&drawn[first], vertices, (primitiveCount + 2) * sizeof(Vertex));
    }
    return RecordingDeviceOps::DrawPrimitiveUP(primitiveType, primitiveCount, vertices, stride);
  }
};

// Stand-ins that the recording device only compares.
int screenTextureObject, screenSurfaceObject, imageTextureObject, targetSurfaceObject;
DeviceTexture* const screenTexture = reinterpret_cast<DeviceTexture*>(&screenTextureObject);
DeviceTexture* const imageTexture = reinterpret_cast<DeviceTexture*>(&imageTextureObject);
DeviceSurface* const screenSurface = reinterpret_cast<DeviceSurface*>(&screenSurfaceObject);
DeviceSurface* const targetSurface = reinterpret_cast<DeviceSurface*>(&targetSurfaceObject);

class MaskDrawBackTest : public RecordingDeviceTest {
 protected:
  void SetUp() override {
    RecordingDeviceTest::SetUp();
    Reset();
  }
  // A device in its default states; the calls that set them stay recorded,
  // so that the state at any call can be read from the record.
  void Reset() {
    GetDeviceStateCache() = DeviceStateCache{};
    GetDeviceStateCache().alphaTestFuncOverride = -1;
    GetDirect3DState().caps.primitiveMiscCaps = D_D3DPMISCCAPS_COLORWRITEENABLE;
    keeping_ = VertexKeepingOps{};
    InstallDeviceOps(&keeping_);
    InitializeDeviceStates();
    FlushVertexBatch();
    keeping_.drawn.clear();
    back_.target = targetSurface;
    back_.screenTexture = screenTexture;
    back_.screenSurface = screenSurface;
    back_.imageTexture = imageTexture;
    back_.textureWidth = 512;
    back_.textureHeight = 256;
    back_.drawArea = {8, 4, 300, 200};
  }
  const std::vector<DeviceCall>& Calls() const { return keeping_.calls; }
  size_t IndexOf(const char* name, size_t from) const {
    for (size_t i = from; i < Calls().size(); ++i)
      if (Calls()[i].name == name) return i;
    return Calls().size();
  }
  // The last value a render state was sent with in calls [begin, end).
  int64_t RenderState(uint32_t state, size_t end, size_t begin = 0) const {
    int64_t value = -1;
    for (size_t i = begin; i < end; ++i)
      if (Calls()[i].name == "SetRenderState" && Calls()[i].a == state) value = Calls()[i].b;
    return value;
  }
  const void* LastPointer(const char* name, uint32_t a, size_t end) const {
    const void* pointer = nullptr;
    for (size_t i = 0; i < end; ++i)
      if (Calls()[i].name == name && Calls()[i].a == a) pointer = Calls()[i].pointer;
    return pointer;
  }

  VertexKeepingOps keeping_;
  MaskDrawBack back_ = {};
};

TEST_F(MaskDrawBackTest, DrawsTheRectangleFromTheScreenTextureWhereTheMaskAlphaPasses) {
  // Reverse 0 lets drawing through where the mask's alpha is 0, reverse 1
  // where it is not.
  const struct {
    int reverse;
    int64_t alphaFunc;
  } cases[] = {{0, D_D3DCMP_EQUAL}, {1, D_D3DCMP_NOTEQUAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reverse);
    Reset();
    back_.reverse = c.reverse;
    const size_t start = Calls().size();
    ASSERT_EQ(DrawMaskBackByDevice(back_, {64, 32, 128, 96}), 0);
    EXPECT_EQ(IndexOf("SetRenderTarget", start), start) << "the target first";
    EXPECT_EQ(Calls()[start].pointer, targetSurface);
    const size_t draw = IndexOf("DrawPrimitiveUP", start);
    ASSERT_LT(draw, Calls().size());
    EXPECT_EQ(IndexOf("DrawPrimitiveUP", draw + 1), Calls().size()) << "one draw";
    EXPECT_EQ(Calls()[draw].a, static_cast<uint32_t>(D_D3DPT_TRIANGLESTRIP));
    EXPECT_EQ(Calls()[draw].b, 2u);
    EXPECT_EQ(RenderState(D_D3DRS_ALPHATESTENABLE, draw), 1);
    EXPECT_EQ(RenderState(D_D3DRS_ALPHAFUNC, draw), c.alphaFunc);
    EXPECT_EQ(RenderState(D_D3DRS_ALPHAREF, draw), 0);
    EXPECT_EQ(RenderState(D_D3DRS_ALPHABLENDENABLE, draw), 0);
    EXPECT_EQ(RenderState(D_D3DRS_ZENABLE, draw), D_D3DZB_FALSE);
    // Only colour reaches the target, so a target's own alpha stays.
    EXPECT_EQ(RenderState(D_D3DRS_COLORWRITEENABLE, draw),
              D_D3DCOLORWRITEENABLE_RED | D_D3DCOLORWRITEENABLE_GREEN |
                  D_D3DCOLORWRITEENABLE_BLUE);
    EXPECT_EQ(LastPointer("SetTexture", 0, draw), screenTexture);
    EXPECT_EQ(LastPointer("SetTexture", 1, draw), imageTexture);

    // The rectangle's texels land on its pixels: 64 / 512 = 0.125,
    // 32 / 256 = 0.125, 128 / 512 = 0.25, 96 / 256 = 0.375.
    ASSERT_EQ(keeping_.drawn.size(), 4u);
    const Vertex expected[4] = {{63.5f, 31.5f, 0, 1, 0xFFFFFFFF, 0.125f, 0.125f},
                                {127.5f, 31.5f, 0, 1, 0xFFFFFFFF, 0.25f, 0.125f},
                                {63.5f, 95.5f, 0, 1, 0xFFFFFFFF, 0.125f, 0.375f},
                                {127.5f, 95.5f, 0, 1, 0xFFFFFFFF, 0.25f, 0.375f}};
    for (int i = 0; i < 4; ++i) {
      const Vertex& v = keeping_.drawn[i];
      EXPECT_FLOAT_EQ(v.x, expected[i].x) << i;
      EXPECT_FLOAT_EQ(v.y, expected[i].y) << i;
      EXPECT_FLOAT_EQ(v.rhw, 1.0f) << i;
      EXPECT_EQ(v.color, 0xFFFFFFFFu) << i;
      EXPECT_FLOAT_EQ(v.u, expected[i].u) << i;
      EXPECT_FLOAT_EQ(v.v, expected[i].v) << i;
    }
  }
}

TEST_F(MaskDrawBackTest, PutsBackWhatTheDrawBackChanged) {
  DeviceStateCache& cache = GetDeviceStateCache();
  SetDeviceZEnable(1);
  cache.alphaTestFuncOverride = D_D3DCMP_GREATER;
  cache.alphaTestRefOverride = 16;
  ASSERT_EQ(SetDeviceRenderTargetOnArea(screenSurface, back_.drawArea), 0);
  const size_t start = Calls().size();
  ASSERT_EQ(DrawMaskBackByDevice(back_, {10, 10, 20, 20}), 0);
  const size_t draw = IndexOf("DrawPrimitiveUP", start);
  const size_t end = Calls().size();
  ASSERT_LT(draw, end);
  // The user's alpha-test override does not replace the mask's own test...
  EXPECT_EQ(RenderState(D_D3DRS_ALPHAFUNC, draw), D_D3DCMP_EQUAL);
  // ...and holds again for the draws after it, as do Z, all four channels,
  // the draw mode's own blend state and the mask surface as render target
  // with the viewport on the draw area.
  EXPECT_EQ(cache.alphaTestFuncOverride, D_D3DCMP_GREATER);
  EXPECT_EQ(cache.alphaTestRefOverride, 16);
  EXPECT_EQ(RenderState(D_D3DRS_ZENABLE, end, draw), D_D3DZB_TRUE);
  EXPECT_EQ(cache.zEnable, 1);
  EXPECT_EQ(RenderState(D_D3DRS_COLORWRITEENABLE, end, draw), 15);
  EXPECT_EQ(cache.blendDirty, 1);
  EXPECT_EQ(cache.textureDirty, 1);
  EXPECT_EQ(cache.userBlendActive, 0);
  EXPECT_EQ(LastPointer("SetRenderTarget", 0, end), screenSurface);
  EXPECT_EQ(cache.renderTarget, screenSurface);
  size_t viewport = end;
  for (size_t i = draw; i < end; ++i)
    if (Calls()[i].name == "SetViewport") viewport = i;
  ASSERT_LT(viewport, end);
  EXPECT_EQ(Calls()[viewport].a, 292u);  // width 300 - 8
  EXPECT_EQ(Calls()[viewport].b, 196u);  // height 200 - 4
  EXPECT_EQ(Calls()[viewport].c, 8u);
  EXPECT_EQ(cache.forceResend, 0);
}

TEST_F(MaskDrawBackTest, WithoutADeviceNothingIsDrawn) {
  InstallDeviceOps(nullptr);
  keeping_.calls.clear();
  EXPECT_EQ(DrawMaskBackByDevice(back_, {10, 10, 20, 20}), -1);
  EXPECT_EQ(SetDeviceRenderTargetOnArea(screenSurface, back_.drawArea), -1);
  EXPECT_TRUE(keeping_.calls.empty());
}

}  // namespace
