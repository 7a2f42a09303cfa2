/*
 * Wires the start-up layer's functions into lower subsystems through callbacks. It registers
 * per-frame services with the message pass, hands the main window a table of screen, device and
 * movie functions, and links graph movies and the colour-depth query. LinkSubsystems runs at each
 * start-up; UnlinkSubsystems clears only the frame services, leaving the window table and the
 * other links in place.
 */
#include "startup/subsystem_links.h"

#include "direct3d9/device_services.h"
#include "graphics/draw_target.h"
#include "graphics/graphics_startup.h"
#include "graphics/presentation.h"
#include "graphics/screen_mode.h"
#include "graphics/screen_settings.h"
#include "sound/movie_graphs.h"
#include "software_renderer/soft_image.h"
#include "sound/sound_services.h"
#include "system/frame_services.h"
#include "system/system_info.h"
#include "system/window_links.h"

namespace {

int RunSoundRefills() {
  // The stream and software sound players are refilled from the frame pass only on a single
  // processor. With more processors this service does nothing.
  if (GetProcessorCount() <= 1) {
    ProcessStreamSounds();
    ProcessSoftSoundPlayers();
  }
  return 0;
}

void RegisterLibraryFrameServices() {
  // Clearing first means a repeated start-up registers each service once.
  ClearFrameServices();
  RegisterFrameService(RunSoundRefills, kEveryPass | kWhileInactive);
  RegisterFrameService(ProcessMusicPlayState, kEveryPass);
  // Overlays follow the window on every frame, not only while it idles.
  RegisterFrameService(UpdateMovieOverlays, kEveryPass | kWhileInactive);
}

int ScreenHardwareOn() { return GetScreenSettings().hardwareOn; }

int HasDirectDrawObject() { return GetDirectDrawObject() ? 1 : 0; }

int RepaintScreenRegion(const IntRect* region) {
  // Nothing is repainted unless the back screen is the draw target. The vsync wait is put back to
  // whatever it was before.
  if (GetDrawTarget() != kDrawTargetBackScreen) return 0;
  // A repaint restores what is already on the screen; waiting for the
  // blank would only hold up the message that asked for it.
  const int vsyncWait = CheckVSyncWait();
  EnableVSyncWait(0);
  PresentScreenRegion(region);
  EnableVSyncWait(vsyncWait);
  return 0;
}

int PrepareFullScreen() {
  int width = 0;
  int height = 0;
  GetScreenModeSize(&width, &height);
  const bool is320x240 = width == 320 && height == 240;
  // The size must exist as a display mode, except 320x240 when hardware rendering is allowed. That
  // mode is emulated on a 640x480 screen.
  if (!HasDisplayModeOfSize(width, height) && !(is320x240 && CheckHardwareRenderAllowed())) {
    return -1;
  }
  if (is320x240) {
    ScreenSettings& screen = GetScreenSettings();
    screen.emulation320x240Active = 1;
    screen.width = 640;
    screen.height = 480;
  }
  return 0;
}

int RebuildScreenForWindowMode() { return ChangeScreenMode({-1, -1, -1, 1, -1}); }

// The entries fill WindowLinks by position, so their order must follow the struct's fields.
constexpr WindowLinks kWindowLinks = {
    GetScreenModeSize,
    QueryScreenState,
    ScreenHardwareOn,
    HasDirectDrawObject,
    CheckGraphRestoreHandler,
    RecoverGraphics,
    PresentDeviceOnActivation,
    RepaintScreenRegion,
    PrepareFullScreen,
    RebuildScreenForWindowMode,
    RefreshDeviceDialogBoxMode,
    PauseAllMovies,
    ResumeAllMovies,
    ProcessMciNotify,
};

}  // namespace

void LinkSubsystems() {
  LinkGraphMovies();
  LinkScreenColorBits(GetScreenColorBits);
  RegisterLibraryFrameServices();
  SetWindowLinks(kWindowLinks);
}

void UnlinkSubsystems() { ClearFrameServices(); }
