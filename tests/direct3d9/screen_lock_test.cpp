// The back-buffer lock probe: its decision from the two times of its last
// pass, and on Wine's device under a spy its size, its passes and what a
// failing call does to them; the device's dialog-box switches.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <memory>
#include <string>

#include "direct3d9/device_life.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_services.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/vertex_batch.h"
#include "graphics/screen_settings.h"
#include "support/direct3d_spies.h"
#include "support/library_session.h"
#include "support/log_capture.h"

namespace {

// The lock is chosen only when both times were measured and the lock took
// less (a signed 64-bit comparison); the times are logged as their low 32
// bits.
struct LockProbeCase {
  const char* name;
  int64_t lockTime, copyTime;
  int chosen;
  const char* logged;
};

const LockProbeCase kCases[] = {
    {"no lock", -1, 40, 0, "バックバッファロックはロックできません\r\n"},
    {"no copy", 40, -1, 0, "バックバッファロックはロックできません\r\n"},
    {"lock faster", 30, 120, 1,
     "バックバッファロック転送の時間:30nsec  一時的な描画可能バッファを使用した転送の時間:120nsec\r\n"
     "#:バックバッファロックを使用します\r\n"},
    {"equal", 50, 50, 0,
     "バックバッファロック転送の時間:50nsec  一時的な描画可能バッファを使用した転送の時間:50nsec\r\n"
     "#:バックバッファロックを使用しません\r\n"},
    {"copy faster", 151541, 314, 0,
     "バックバッファロック転送の時間:151541nsec  一時的な描画可能バッファを使用した転送の時間:314nsec\r\n"
     "#:バックバッファロックを使用しません\r\n"},
    // 2^32 + 1 is logged as 1 but still loses to 2.
    {"lock beyond 32 bits", 0x100000001LL, 2, 0,
     "バックバッファロック転送の時間:1nsec  一時的な描画可能バッファを使用した転送の時間:2nsec\r\n"
     "#:バックバッファロックを使用しません\r\n"},
};

TEST(ScreenLockTest, TheProbeChoosesTheLockOnlyWhenItWasMeasuredFaster) {
  for (const LockProbeCase& c : kCases) {
    LogCapture log;
    EXPECT_EQ(ChooseBackBufferLock(c.lockTime, c.copyTime), c.chosen) << c.name;
    EXPECT_EQ(log.ReadNormalized(), std::string("#:") + c.logged) << c.name;
  }
}

class ScreenLockDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryOptions options;
    options.title = UniqueWindowTitle("ScreenLock");
    options.screenWidth = 640;
    options.screenHeight = 480;
    options.runWhileInactive = 1;
    options.hardware = true;
    session_ = std::make_unique<LibrarySession>(options);
    ASSERT_EQ(session_->result(), 0);
    ASSERT_EQ(state_.hardwareActive, 1);
    FlushVertexBatch();
    EndDeviceScene();
  }
  void TearDown() override {
    ScreenSettings& screen = GetScreenSettings();
    screen.width = 640;
    screen.height = 480;
    session_.reset();
  }

  Direct3DState& state_ = GetDirect3DState();
  std::unique_ptr<LibrarySession> session_;
};

// The device calls of the probe by their initials: O CreateOffscreenPlainSurface,
// R CreateRenderTarget, S StretchRect, G GetRenderTargetData.
std::string ProbeCalls(const DeviceCallSpy& spy) {
  std::string text;
  for (const DeviceCall& call : spy.calls) {
    if (call.name == "CreateOffscreenPlainSurface") text += 'O';
    if (call.name == "CreateRenderTarget") text += 'R';
    if (call.name == "StretchRect") text += 'S';
    if (call.name == "GetRenderTargetData") text += 'G';
  }
  return text;
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// The probe works on n x n pixels, n = 256 halved while it is wider or taller
// than the screen: 128 on 320 x 240, 256 on 640 x 480. Each of its three
// passes makes the locked destination, then the render target and the
// system-memory copy, and copies through them.
TEST_F(ScreenLockDeviceTest, TheProbeRunsThreePassesOnTheLargestHalvingThatFitsTheScreen) {
  const struct {
    int width, height;
    UINT size;
  } cases[] = {{640, 480, 256}, {320, 240, 128}, {256, 256, 256}, {256, 255, 128},
               {200, 1000, 128}};
  ScreenSettings& screen = GetScreenSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    screen.width = c.width;
    screen.height = c.height;
    DeviceCallSpy spy(state_.device, state_.deviceEx != nullptr);
    LogCapture log;
    ProbeBackBufferLock();
    EXPECT_EQ(ProbeCalls(spy), WithoutSpaces("OROSG OROSG OROSG"));
    for (const DeviceCall& call : spy.calls) {
      if (call.name != "CreateOffscreenPlainSurface" && call.name != "CreateRenderTarget") continue;
      EXPECT_EQ(call.a, c.size) << call.name;
      EXPECT_EQ(call.b, c.size) << call.name;
      if (call.name == "CreateOffscreenPlainSurface") {
        EXPECT_EQ(call.c, static_cast<uint32_t>(D3DPOOL_SYSTEMMEM));
      } else {
        EXPECT_EQ(call.c, 0u) << "the render target is not lockable";
      }
    }
    EXPECT_NE(log.Read().find("バックバッファロック転送の時間:"), std::string::npos);
  }
}

// A failing call ends its pass at once, and each pass forgets the times of
// the one before: only the third decides whether the lock could be timed.
TEST_F(ScreenLockDeviceTest, OnlyTheThirdPassDecidesWhetherTheLockWasMeasured) {
  const struct {
    const char* name;
    const char* refused;
    int at;
    const char* calls;
    bool measured;
  } cases[] = {
      {"the first pass's render target", "CreateRenderTarget", 1, "OR OROSG OROSG", true},
      {"the first pass's destination", "CreateOffscreenPlainSurface", 1, "O OROSG OROSG", true},
      {"the third pass's render target", "CreateRenderTarget", 3, "OROSG OROSG OR", false},
      {"the third pass's system copy", "CreateOffscreenPlainSurface", 6, "OROSG OROSG ORO", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceCallSpy spy(state_.device, state_.deviceEx != nullptr);
    spy.refusedCall = c.refused;
    spy.refusedAt = c.at;
    LogCapture log;
    state_.backBufferLockChosen = 1;
    ProbeBackBufferLock();
    EXPECT_EQ(ProbeCalls(spy), WithoutSpaces(c.calls));
    const std::string text = log.Read();
    EXPECT_EQ(text.find("バックバッファロックはロックできません") == std::string::npos, c.measured)
        << text;
    EXPECT_EQ(text.find("バックバッファロック転送の時間:") != std::string::npos, c.measured) << text;
    if (!c.measured) EXPECT_EQ(state_.backBufferLockChosen, 0);
  }
}

// Switching the dialog-box mode ends an open scene first and does nothing
// without a device; a refresh switches it off, then on again when asked, and
// only while the device is the renderer.
TEST_F(ScreenLockDeviceTest, TheDialogBoxModeCallsReachTheDeviceInTheirOrder) {
  enum Call { kSet, kRefresh };
  const struct {
    const char* name;
    Call call;
    int flag;
    bool scene;
    bool hardware;
    bool device;
    const char* sent;
  } cases[] = {
      {"set with a scene open", kSet, 1, true, true, true, "EndScene SetDialogBoxMode(1)"},
      {"set off without a scene", kSet, 0, false, true, true, "SetDialogBoxMode(0)"},
      {"set without a device", kSet, 1, true, true, false, ""},
      {"refresh on", kRefresh, 1, false, true, true, "SetDialogBoxMode(0) SetDialogBoxMode(1)"},
      {"refresh off", kRefresh, 0, false, true, true, "SetDialogBoxMode(0)"},
      {"refresh with the software renderer", kRefresh, 1, false, false, true, ""},
      {"refresh without a device", kRefresh, 1, false, true, false, ""},
  };
  IDirect3DDevice9* device = state_.device;
  IDirect3DDevice9Ex* deviceEx = state_.deviceEx;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.scene) BeginDeviceScene();
    DeviceCallSpy spy(device, deviceEx != nullptr);
    state_.hardwareActive = c.hardware ? 1 : 0;
    DeviceOps* ops = nullptr;
    if (!c.device) {
      state_.device = nullptr;
      state_.deviceEx = nullptr;
      ops = InstallDeviceOps(nullptr);
    }
    EXPECT_EQ(c.call == kSet ? SetDeviceDialogBoxMode(c.flag) : RefreshDeviceDialogBoxMode(c.flag),
              0);
    if (!c.device) {
      InstallDeviceOps(ops);
      state_.device = device;
      state_.deviceEx = deviceEx;
    }
    state_.hardwareActive = 1;
    std::string sent;
    for (const DeviceCall& call : spy.calls) {
      if (!sent.empty()) sent += ' ';
      sent += call.name;
      if (call.name == "SetDialogBoxMode") sent += "(" + std::to_string(call.a) + ")";
    }
    EXPECT_EQ(sent, c.sent);
    if (c.device) EXPECT_EQ(state_.inScene, 0);
    EndDeviceScene();
  }
}

}  // namespace
