// The drawing calls through the Direct3D device, read back from the back
// buffer: every form of a stretched graph, a quad and a thick line goes
// through the mask, and through the subtract emulation of a device that
// cannot subtract, as the plain draws do.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/graph_creation.h"
#include "graphics/mask_screen.h"
#include "graphics/screen_settings.h"
#include "support/library_session.h"
#include "support/device_pixels.h"
#include "support/pixel_formats.h"
#include "support/screen_capture.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A graph of one colour, 0x00RRGGBB.
int MakeSolidGraph(int width, int height, uint32_t color) {
  PixelBuffer pixels(width, height, 4);
  pixels.Fill(color);
  return CreateGraphFromPixels(pixels, X8R8G8B8Format());
}

struct Draw {
  const char* name;
  // The pixels it covers on the device; empty for a turned shape, whose
  // pixels are those it covers drawn alone, without mask or blending.
  IntRect area;
  std::function<int(int graph)> call;
};

// Each draw covers its area exactly on the device. The thick line is horizontal, from
// x 20 to 60 on row 210, 6 pixels thick: rows 207 to 212.
const Draw kDraws[] = {
    {"PutGraph", {20, 20, 36, 36}, [](int g) { return PutGraph(20, 20, g, 0); }},
    {"PutGraphStretched", {60, 20, 100, 50},
     [](int g) { return PutGraphStretched(60, 20, 100, 50, g, 0); }},
    {"PutGraphStretchedFloat", {120, 20, 160, 50},
     [](int g) { return PutGraphStretchedFloat(120.0f, 20.0f, 160.0f, 50.0f, g, 0); }},
    {"PutGraphPartStretchedFloat", {180, 20, 212, 44},
     [](int g) { return PutGraphPartStretchedFloat(180.0f, 20.0f, 212.0f, 44.0f, 4, 4, 8, 6, g, 0); }},
    {"mirrored PutGraphStretchedFloat", {20, 80, 52, 112},
     [](int g) { return PutGraphStretchedFloat(52.0f, 80.0f, 20.0f, 112.0f, g, 0); }},
    // Corners between pixels reach the pixels whose centres they cover, one
    // column right of the truncated corners.
    {"PutGraphStretchedFloat between pixels", {121, 60, 161, 90},
     [](int g) { return PutGraphStretchedFloat(120.6f, 60.0f, 160.6f, 90.0f, g, 0); }},
    // The same corners as a quad: the device takes them as they are.
    {"PutGraphQuad between pixels", {121, 60, 161, 91},
     [](int g) {
       return PutGraphQuad(120.6f, 60.0f, 160.6f, 60.0f, 160.6f, 90.6f, 120.6f, 90.6f, g, 0);
     }},
    // A square of side 40 turned by 30 degrees about (240.3, 160.7).
    {"PutGraphQuad turned", {},
     [](int g) {
       return PutGraphQuad(232.98f, 133.38f, 267.62f, 153.38f, 247.62f, 188.02f, 212.98f, 167.38f,
                           g, 0);
     }},
    {"PaintLine thick", {20, 207, 60, 213},
     [](int) { return PaintLine(20, 210, 60, 210, ComposeColorCode(50, 50, 50), 6); }},
};

bool IsEmpty(const IntRect& r) { return r.right <= r.left || r.bottom <= r.top; }

class DrawCallsDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryOptions options;
    options.title = UniqueWindowTitle("DrawCallsDevice");
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.hardware = true;
    options.runWhileInactive = 1;
    session_ = std::make_unique<LibrarySession>(options);
    ASSERT_EQ(session_->result(), 0);
    ASSERT_EQ(GetScreenSettings().hardwareOn, 1);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    savedNative_ = GetDirect3DState().nativeBlendOp;
  }
  void TearDown() override {
    if (session_) GetDirect3DState().nativeBlendOp = savedNative_;
    session_.reset();
    ResetDeviceCoreInputs();
  }
  static void Background(uint32_t color) {
    SetBlendModeAndParam(0, 0);
    PaintFilledBox(0, 0, kWidth, kHeight,
                   ComposeColorCode(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF));
  }
  // The pixels the draw covers: its area, or for a turned shape those it
  // changes drawn alone on the background.
  static std::vector<bool> Footprint(const Draw& d, int graph) {
    std::vector<bool> in(kWidth * kHeight);
    if (IsEmpty(d.area)) {
      Background(0xC8C8C8);
      d.call(graph);
      const Frame alone = ReadDrawTarget(kWidth, kHeight);
      int covered = 0;
      for (int i = 0; i < kWidth * kHeight; ++i) covered += in[i] = alone[i] != 0xC8C8C8;
      EXPECT_GT(covered, 1000) << d.name;
      return in;
    }
    for (int y = d.area.top; y < d.area.bottom; ++y)
      for (int x = d.area.left; x < d.area.right; ++x) in[y * kWidth + x] = true;
    return in;
  }
  // Each draw's pixels hold inside, and everything else the background.
  static void ExpectAreas(const Frame& frame, const Draw& d, const std::vector<bool>& footprint,
                          uint32_t inside, uint32_t background) {
    int wrongInside = 0, wrongOutside = 0;
    uint32_t seen = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const bool in = footprint[y * kWidth + x];
        const uint32_t p = frame[y * kWidth + x];
        if (in && p != inside && ++wrongInside == 1) seen = p;
        if (!in && p != background) ++wrongOutside;
      }
    EXPECT_EQ(wrongInside, 0) << d.name << ": a pixel inside is " << std::hex << seen
                              << ", expected " << inside;
    EXPECT_EQ(wrongOutside, 0) << d.name << ": pixels changed outside its area";
  }
  int savedNative_ = 0;
  std::unique_ptr<LibrarySession> session_;
};

// A mask whose bytes all let drawing through changes nothing: the draw lands
// on the mask's copy of the target and all of it is copied back.
TEST_F(DrawCallsDeviceTest, EveryDrawUnderAMaskThatLetsAllThroughShowsAsWithoutIt) {
  ASSERT_EQ(CreateMaskScreen(), 0);
  ASSERT_NE(GetMaskState().screenSurface, nullptr);
  ASSERT_EQ(UploadMaskImageTexture(), 0);
  const int graph = MakeSolidGraph(16, 16, 0x0A50C8);
  ASSERT_NE(graph, -1);
  for (const Draw& d : kDraws) {
    const bool line = d.name == std::string("PaintLine thick");
    EnableMaskScreen(0);
    const std::vector<bool> footprint = Footprint(d, graph);
    Background(0xC8C8C8);
    ASSERT_EQ(EnableMaskScreen(1), 0);
    ASSERT_EQ(GetMaskState().inEffect, 1);
    EXPECT_EQ(d.call(graph), 0) << d.name;
    EXPECT_EQ(GetMaskState().nesting, 0) << d.name;
    EnableMaskScreen(0);
    ExpectAreas(ReadDrawTarget(kWidth, kHeight), d, footprint, line ? 0x323232 : 0x0A50C8,
                0xC8C8C8);
  }
}

// Subtract on a device without the reverse-subtract operation: destination
// 200 less source 50 is 150 in every channel, for every form of the draw.
TEST_F(DrawCallsDeviceTest, SubtractWithoutTheDeviceOperationTakesTheSourceAwayInEveryDraw) {
  GetDirect3DState().nativeBlendOp = 0;
  const int graph = MakeSolidGraph(16, 16, 0x323232);
  ASSERT_NE(graph, -1);
  for (const Draw& d : kDraws) {
    const std::vector<bool> footprint = Footprint(d, graph);
    Background(0xC8C8C8);
    SetBlendModeAndParam(3, 255);
    EXPECT_EQ(d.call(graph), 0) << d.name;
    SetBlendModeAndParam(0, 0);
    ExpectAreas(ReadDrawTarget(kWidth, kHeight), d, footprint, 0x969696, 0xC8C8C8);
  }
}

}  // namespace
