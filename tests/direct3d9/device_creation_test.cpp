// What the device is made with: without a device, the windowed full-screen
// condition and the presentation parameters of each kind of screen; on
// Wine's Direct3D object under a spy, the multisample probe and the
// vertex-processing attempts; and the start that cannot make the DirectDraw
// object.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/device_life.h"
#include "direct3d9/device_services.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/device_core_link.h"
#include "graphics/graphics_startup.h"
#include "graphics/screen_settings.h"
#include "support/direct3d_spies.h"
#include "support/library_session.h"
#include "support/log_capture.h"
#include "system/os_version.h"
#include "system/system_state.h"

namespace {

// Not window mode, Vista (0x108) or later, and one of the window-rectangle
// flag, the 320 x 240 emulation request and the emulation being active.
struct WindowedFullScreenCase {
  const char* name;
  int windowMode;
  int osVersionCode;
  int windowRectSet;
  int emulationRequest;
  int emulationActive;
  bool expected;
};

const WindowedFullScreenCase kWindowedFullScreenCases[] = {
    {"window mode", 1, kOsWindows7, 1, 1, 1, false},
    {"before Vista", 0, kOsWindowsXp, 1, 1, 1, false},
    {"plain full screen", 0, kOsWindows7, 0, 0, 0, false},
    {"window rectangle", 0, kOsWindowsVista, 1, 0, 0, true},
    {"emulation asked for", 0, kOsWindowsVista, 0, 1, 0, true},
    {"emulation active", 0, kOsWindows7, 0, 0, 1, true},
};

TEST(DeviceCreationTest, WindowedFullScreenNeedsVistaAndAStandInForTheDisplayMode) {
  LinkDeviceCoreHooks();
  SystemState& system = GetSystemState();
  ScreenSettings& screen = GetScreenSettings();
  const int windowMode = system.settings.windowMode;
  const int osVersionCode = system.info.osVersionCode;
  for (const WindowedFullScreenCase& c : kWindowedFullScreenCases) {
    system.settings.windowMode = c.windowMode;
    system.info.osVersionCode = c.osVersionCode;
    screen.windowRectSet = c.windowRectSet;
    EnableScreen320x240Emulation(c.emulationRequest);
    screen.emulation320x240Active = c.emulationActive;
    EXPECT_EQ(IsWindowedFullScreen(), c.expected) << c.name;
  }
  system.settings.windowMode = windowMode;
  system.info.osVersionCode = osVersionCode;
  screen.windowRectSet = 0;
  EnableScreen320x240Emulation(0);
  screen.emulation320x240Active = 0;
}

enum ScreenKind { kWindow, kWindowedFullScreen, kFullScreen };

struct PresentCase {
  const char* name;
  ScreenKind kind;
  D3DFORMAT desktop;
  bool r5g6b5Modes;
  int colorBits;
  int multiSampleType;
  bool waits;
  // expected
  int result;
  D3DFORMAT format;
  BOOL windowed;
  UINT refreshRate;
  D3DSWAPEFFECT swapEffect;
  DWORD flags;
  UINT interval;
};

constexpr DWORD kLockable = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
constexpr UINT kOne = D3DPRESENT_INTERVAL_ONE;
constexpr UINT kImmediate = D3DPRESENT_INTERVAL_IMMEDIATE;

const PresentCase kPresentCases[] = {
    // A window takes the desktop's format whatever the screen asked for.
    {"window", kWindow, D3DFMT_X8R8G8B8, true, 16, 0, true,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"window on a 16-bit desktop", kWindow, D3DFMT_R5G6B5, true, 32, 0, true,
     0, D3DFMT_R5G6B5, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"unpaced window", kWindow, D3DFMT_X8R8G8B8, true, 32, 0, false,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kImmediate},
    // Windowed full screen: windowed, no refresh rate, format by the bits.
    {"windowed full screen 16", kWindowedFullScreen, D3DFMT_X8R8G8B8, true, 16, 0, true,
     0, D3DFMT_R5G6B5, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"windowed full screen 16, no R5G6B5 mode", kWindowedFullScreen, D3DFMT_X8R8G8B8, false,
     16, 0, true, 0, D3DFMT_X1R5G5B5, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"windowed full screen 32", kWindowedFullScreen, D3DFMT_R5G6B5, true, 32, 0, false,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kImmediate},
    {"windowed full screen 24", kWindowedFullScreen, D3DFMT_X8R8G8B8, true, 24, 0, true,
     -1, D3DFMT_UNKNOWN, FALSE, 0, D3DSWAPEFFECT_COPY, 0, 0},
    {"full screen 32", kFullScreen, D3DFMT_R5G6B5, true, 32, 0, true,
     0, D3DFMT_X8R8G8B8, FALSE, 60, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"full screen 24", kFullScreen, D3DFMT_X8R8G8B8, true, 24, 0, true,
     -1, D3DFMT_UNKNOWN, FALSE, 0, D3DSWAPEFFECT_COPY, 0, 0},
    // Multisampling discards and cannot lock the back buffer.
    {"multisampled window", kWindow, D3DFMT_X8R8G8B8, true, 32, 2, true,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_DISCARD, 0, kOne},
};

TEST(DeviceCreationTest, ThePresentationParametersFollowTheKindOfScreen) {
  for (const PresentCase& c : kPresentCases) {
    LogCapture log;
    PresentSetup setup = {};
    setup.windowMode = c.kind == kWindow;
    setup.windowedFullScreen = c.kind == kWindowedFullScreen;
    setup.desktopFormat = c.desktop;
    setup.r5g6b5Modes = c.r5g6b5Modes;
    setup.width = 640;
    setup.height = 480;
    setup.colorBits = c.colorBits;
    setup.refreshRate = 60;
    setup.multiSampleType = c.multiSampleType;
    setup.presentWaitsVSync = c.waits;
    setup.window = reinterpret_cast<HWND>(0x1234);
    D3DPRESENT_PARAMETERS parameters = {};
    D3DDISPLAYMODEEX mode = {};
    ASSERT_EQ(FillPresentParameters(setup, &parameters, &mode), c.result) << c.name;
    const bool refused =
        log.Read().find("非対応のバックバッファービット深度が指定されました") != std::string::npos;
    EXPECT_EQ(refused, c.result == -1) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(parameters.BackBufferFormat, c.format) << c.name;
    EXPECT_EQ(parameters.Windowed, c.windowed) << c.name;
    EXPECT_EQ(parameters.FullScreen_RefreshRateInHz, c.refreshRate) << c.name;
    EXPECT_EQ(parameters.SwapEffect, c.swapEffect) << c.name;
    EXPECT_EQ(parameters.Flags, c.flags) << c.name;
    EXPECT_EQ(parameters.PresentationInterval, c.interval) << c.name;
    EXPECT_EQ(parameters.BackBufferWidth, 640u) << c.name;
    EXPECT_EQ(parameters.BackBufferHeight, 480u) << c.name;
    EXPECT_EQ(parameters.BackBufferCount, 1u) << c.name;
    EXPECT_EQ(parameters.hDeviceWindow, setup.window) << c.name;
    EXPECT_FALSE(parameters.EnableAutoDepthStencil) << c.name;
    // Only a device that owns the display gets the display mode of the Ex call.
    if (c.windowed) {
      EXPECT_EQ(mode.Size, 0u) << c.name;
    } else {
      EXPECT_EQ(mode.Size, sizeof mode) << c.name;
      EXPECT_EQ(mode.Width, 640u) << c.name;
      EXPECT_EQ(mode.Height, 480u) << c.name;
      EXPECT_EQ(mode.RefreshRate, 60u) << c.name;
      EXPECT_EQ(mode.Format, c.format) << c.name;
      EXPECT_EQ(mode.ScanLineOrdering, D3DSCANLINEORDERING_PROGRESSIVE) << c.name;
    }
  }
}

// The library runs with the hardware renderer refused, so that each case
// makes its own Direct3D object and device under a spy and nothing else
// draws on them; the case's device goes again with a release and a
// software-mode start.
class DeviceCreationStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LibraryOptions options;
    options.title = UniqueWindowTitle("DeviceCreation");
    options.screenWidth = 640;
    options.screenHeight = 480;
    options.runWhileInactive = 1;
    session_ = std::make_unique<LibrarySession>(options);
    ASSERT_EQ(session_->result(), 0);
  }
  void TearDown() override {
    state_.multiSampleType = state_.multiSampleQuality = 0;
    state_.forceSoftwareVertexProcessing = 0;
    state_.useMultiThread = 0;
    GetSystemState().settings.fpuPreserve = savedFpuPreserve_;
    session_.reset();
  }

  struct Outcome {
    int result;
    std::vector<MultiSampleCheck> checks;
    std::vector<DeviceCreation> creations;
    std::string log;
  };
  // CreateDirect3DDevice on a new Direct3D object whose spy script sets up.
  template <typename Script>
  Outcome CreateUnderSpy(Script script) {
    Outcome outcome = {};
    EXPECT_EQ(CreateDirect3DObject(), 0);
    EXPECT_NE(state_.direct3DEx, nullptr) << "Wine's Direct3D gives the Ex object";
    if (!state_.direct3DEx) return outcome;
    {
      Direct3DObjectSpy spy(state_.direct3D, true);
      script(spy);
      LogCapture log;
      outcome.result = CreateDirect3DDevice();
      outcome.checks = spy.checks;
      outcome.creations = spy.creations;
      outcome.log = log.Read();
    }
    return outcome;
  }
  // Releases what the case made and starts the software mode again.
  void EndCase() {
    TerminateDirect3D();
    EXPECT_EQ(InitializeDirect3D(), 0);
  }

  Direct3DState& state_ = GetDirect3DState();
  std::unique_ptr<LibrarySession> session_;
  const int savedFpuPreserve_ = GetSystemState().settings.fpuPreserve;
};

// The types the checks were asked for, in order: B for the back buffer's
// format, D for D16.
std::string CheckedTypes(const std::vector<MultiSampleCheck>& checks, D3DFORMAT backBuffer) {
  std::string text;
  for (const MultiSampleCheck& check : checks) {
    if (!text.empty()) text += ' ';
    text += check.format == D3DFMT_D16 ? 'D' : check.format == backBuffer ? 'B' : '?';
    text += std::to_string(check.type);
  }
  return text;
}

// The type asked for is lowered until the back buffer's format takes it,
// then further until D16 takes it; off when either reaches 0. The quality is
// the one asked for, at most the smaller level count of the two accepted
// checks less one, compared unsigned.
struct MultiSampleCase {
  const char* name;
  int askedType, askedQuality;
  int backBufferHighest;  // 0: no type
  DWORD backBufferLevels;
  int depthHighest;
  DWORD depthLevels;
  const char* checked;
  int type, quality;
};

const MultiSampleCase kMultiSampleCases[] = {
    {"both take the type asked", 4, 7, 4, 8, 4, 3, "B4 D4", 4, 2},
    {"the back buffer lowers the type", 8, 1, 4, 4, 8, 6, "B8 B7 B6 B5 B4 D4", 4, 1},
    {"D16 lowers it further", 4, 9, 4, 5, 2, 9, "B4 D4 D3 D2", 2, 4},
    {"no type for the back buffer", 3, 2, 0, 0, 8, 4, "B3 B2 B1", 0, 0},
    {"no type for D16", 2, 1, 2, 2, 0, 0, "B2 D2 D1", 0, 0},
    // 0 levels less one is the largest unsigned value: the quality asked stays.
    {"a type taken with no quality levels", 2, 5, 2, 0, 2, 4, "B2 D2", 2, 5},
    {"no multisampling asked", 0, 3, 16, 4, 16, 4, "", 0, 0},
};

TEST_F(DeviceCreationStepsTest, TheMultisampleProbeLowersTheTypeForBothFormatsAndCapsTheQuality) {
  // A window's back buffer takes the desktop's format.
  D3DDISPLAYMODE desktop = {};
  ASSERT_EQ(CreateDirect3DObject(), 0);
  state_.direct3D->GetAdapterDisplayMode(0, &desktop);
  for (const MultiSampleCase& c : kMultiSampleCases) {
    SCOPED_TRACE(c.name);
    state_.multiSampleType = c.askedType;
    state_.multiSampleQuality = c.askedQuality;
    const Outcome outcome = CreateUnderSpy([&](Direct3DObjectSpy& spy) {
      if (c.backBufferHighest) spy.multiSample[desktop.Format] = {c.backBufferHighest, c.backBufferLevels};
      if (c.depthHighest) spy.multiSample[D3DFMT_D16] = {c.depthHighest, c.depthLevels};
      spy.refusedCreations = 2;  // what was asked of the device is all this case needs
    });
    EXPECT_EQ(CheckedTypes(outcome.checks, desktop.Format), c.checked);
    for (const MultiSampleCheck& check : outcome.checks) {
      EXPECT_EQ(check.adapter, 0u);
      EXPECT_EQ(check.windowed, TRUE) << "the library runs in a window";
    }
    EXPECT_EQ(state_.multiSampleType, c.type);
    EXPECT_EQ(state_.multiSampleQuality, c.quality);
    ASSERT_FALSE(outcome.creations.empty());
    const D3DPRESENT_PARAMETERS& parameters = outcome.creations[0].parameters;
    EXPECT_EQ(static_cast<int>(parameters.MultiSampleType), c.type);
    EXPECT_EQ(static_cast<int>(parameters.MultiSampleQuality), c.quality);
    // The swap effect and the lockable back buffer follow what was asked,
    // whatever the probe found.
    EXPECT_EQ(parameters.SwapEffect, c.askedType ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY);
    EXPECT_EQ(parameters.Flags, c.askedType ? 0u : static_cast<DWORD>(D3DPRESENTFLAG_LOCKABLE_BACKBUFFER));
    EndCase();
  }
}

// Shader model 2 for both kinds asks for mixed vertex processing, anything
// less for software processing; a refused first attempt is tried once more
// with software processing, and forcing it skips the first attempt. The
// multithreaded and FPU-preserve flags ride on every attempt.
struct VertexProcessingCase {
  const char* name;
  int forced;
  DWORD vertexShaderVersion, pixelShaderVersion;
  int refused;
  int multiThread, fpuPreserve;
  std::vector<DWORD> flags;
  int result;
  int mixed;
  const char* logged;
  const char* notLogged;
};

constexpr DWORD kMixed = D3DCREATE_MIXED_VERTEXPROCESSING;
constexpr DWORD kSoftware = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
constexpr DWORD kOptional = D3DCREATE_MULTITHREADED | D3DCREATE_FPU_PRESERVE;
constexpr DWORD kVs30 = 0xFFFE0300, kPs30 = 0xFFFF0300, kPs14 = 0xFFFF0104, kVs20 = 0xFFFE0200,
                kPs20 = 0xFFFF0200;
const char kHardwareLine[] = "ハードウエア頂点演算を使用します";
const char kSoftwareLine[] = "ソフトウエア頂点演算を使用します";

const VertexProcessingCase kVertexProcessingCases[] = {
    {"shader model 2 takes mixed processing", 0, kVs20, kPs20, 0, 0, 0, {kMixed}, 0, 1,
     kHardwareLine, kSoftwareLine},
    {"a refused first attempt is retried with software processing", 0, kVs30, kPs30, 1, 0, 0,
     {kMixed, kSoftware}, 0, 0, kSoftwareLine, kHardwareLine},
    {"pixel shaders below 2.0 ask for software processing first", 0, kVs30, kPs14, 0, 0, 0,
     {kSoftware}, 0, 0, kHardwareLine, kSoftwareLine},
    {"forced software processing makes one attempt", 1, kVs30, kPs30, 0, 0, 0, {kSoftware}, 0, 0,
     kSoftwareLine, kHardwareLine},
    {"both attempts refused", 0, kVs30, kPs30, 2, 0, 0, {kMixed, kSoftware}, -1, 0,
     "Direct3DDevice9Ex の作成に失敗しました", kSoftwareLine},
    {"the optional flags ride on both attempts", 0, kVs30, kPs30, 1, 1, 1,
     {kMixed | kOptional, kSoftware | kOptional}, 0, 0, kSoftwareLine, kHardwareLine},
};

TEST_F(DeviceCreationStepsTest, ARefusedFirstAttemptIsRetriedOnceWithSoftwareVertexProcessing) {
  for (const VertexProcessingCase& c : kVertexProcessingCases) {
    SCOPED_TRACE(c.name);
    state_.forceSoftwareVertexProcessing = c.forced;
    state_.useMultiThread = c.multiThread;
    GetSystemState().settings.fpuPreserve = c.fpuPreserve;
    const Outcome outcome = CreateUnderSpy([&](Direct3DObjectSpy& spy) {
      spy.vertexShaderVersion = c.vertexShaderVersion;
      spy.pixelShaderVersion = c.pixelShaderVersion;
      spy.refusedCreations = c.refused;
    });
    EXPECT_EQ(outcome.result, c.result);
    std::vector<DWORD> flags;
    for (const DeviceCreation& creation : outcome.creations) {
      EXPECT_TRUE(creation.ex);
      flags.push_back(creation.flags);
    }
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(state_.mixedVertexProcessing, c.mixed);
    if (c.result == 0) {
      EXPECT_NE(state_.device, nullptr);
      // Without mixed processing the pack shaders are not used, whatever
      // the device reports.
      if (!c.mixed) {
        EXPECT_EQ(state_.vertexShader20, 0);
        EXPECT_EQ(state_.pixelShader20, 0);
      }
    } else {
      EXPECT_EQ(state_.device, nullptr);
    }
    EXPECT_NE(outcome.log.find(c.logged), std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.log.find(c.notLogged), std::string::npos) << outcome.log;
    EndCase();
  }
}

int RefuseDirectDraw() { return -1; }

// d3d9.dll is loaded first; without the DirectDraw object it is freed again
// and no renderer starts, and a restore that meets this leaves the hardware
// renderer off rather than making device objects on no device.
TEST(InitializeDirect3DTest, WithoutTheDirectDrawObjectNoRendererStarts) {
  const struct {
    const char* name;
    bool hardware;
  } cases[] = {{"software renderer", false}, {"hardware renderer", true}};
  Direct3DState& state = GetDirect3DState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryOptions options;
    options.title = UniqueWindowTitle("NoDirectDraw");
    options.screenWidth = 640;
    options.screenHeight = 480;
    options.runWhileInactive = 1;
    options.hardware = c.hardware;
    auto session = std::make_unique<LibrarySession>(options);
    ASSERT_EQ(session->result(), 0);
    ASSERT_EQ(state.hardwareActive, c.hardware ? 1 : 0);
    DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
    hooks.createDirectDrawObject = RefuseDirectDraw;
    {
      LogCapture log;
      RecoverGraphics();
      EXPECT_NE(log.Read().find("Direct3D9 DLL の解放 3"), std::string::npos) << log.Read();
    }
    EXPECT_EQ(state.d3d9Module, nullptr);
    EXPECT_EQ(state.hardwareActive, 0);
    EXPECT_EQ(GetScreenSettings().hardwareOn, 0);
    EXPECT_EQ(state.device, nullptr);
    EXPECT_EQ(InitializeDirect3D(), -1);
    EXPECT_EQ(state.d3d9Module, nullptr);
    session.reset();
    ResetDeviceCoreInputs();
  }
}

}  // namespace
