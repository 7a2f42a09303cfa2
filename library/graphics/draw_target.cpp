/*
 * Tracks the current draw target and the software images that the software renderer draws into and
 * blends with. SelectDrawTarget checks the target, points the device render target at its surface
 * after flushing batched vertices, and then SwitchDrawTarget updates the shared draw state:
 * target, size, clip area and a 2D camera. The mask screen is switched off during the change and
 * restored for the new target. FallBackToScreenTarget runs the same switch to the back screen with
 * fewer checks.
 */
#include "graphics/draw_target.h"

#include "direct3d9/device_state_cache.h"
#include "direct3d9/device_textures.h"
#include "direct3d9/vertex_batch.h"
#include "graphics/camera_state.h"
#include "graphics/device_core_link.h"
#include "graphics/draw_state.h"
#include "graphics/graph_handles.h"
#include "graphics/graph_textures.h"
#include "graphics/mask_screen.h"
#include "graphics/presentation.h"
#include "graphics/screen_images.h"
#include "graphics/screen_settings.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/system_state.h"

namespace {

SOFTIMG* currentDrawSoftImg = nullptr;
const SOFTIMG* blendGraphSoftImg = nullptr;

// Values -5 to -2 are the screen targets; all other values name graphs.
bool IsScreenTarget(int target) { return target >= -5 && target <= -2; }

int SelectDeviceRenderTarget(int target) {
  if (!GetScreenSettings().hardwareOn) return 0;
  DeviceSurface* surface = DrawTargetDeviceSurface(target);
  if (!surface) {
    AppendLog("描画先のサーフェスがありません\n");
    return -1;
  }
  // Batched vertices are flushed first so they land on the old target rather than the new one.
  FlushVertexBatch();
  return SetDeviceRenderTarget(surface) == 0 ? 0 : -1;
}

constexpr float kTanHalfFieldOfView = 0.57735026f;  // tan 30 degrees
constexpr float kFieldOfView2D = 1.0471976f;        // 60 degrees
constexpr float kFarBeyondEye = 20000.0f;

// A camera that shows the plane z = 0 pixel for pixel: the eye stands back
// from the target's centre so far that a 60-degree view spans its height.
void Set2DCamera(int width, int height) {
  Matrix44 identity;
  MakeIdentityMatrix(&identity);
  SetWorldMatrix(&identity);
  const float halfWidth = static_cast<float>(width) * 0.5f;
  const float halfHeight = static_cast<float>(height) * 0.5f;
  SetDrawAreaViewport(halfWidth, halfHeight, static_cast<float>(width),
                      static_cast<float>(height));
  SetViewportCenter(halfWidth, halfHeight);
  // The eye distance puts the target's half height at 30 degrees from the view axis; e.g. height
  // 480 gives 240 / 0.57735 ≈ 415.7, near ≈ 41.6 and far ≈ 20415.7, and height/2 is integer
  // division.
  const float distance = static_cast<float>(height / 2) / kTanHalfFieldOfView;
  const Vector3 eye = {halfWidth, halfHeight, -distance};
  const Vector3 at = {halfWidth, halfHeight, -distance + 1.0f};
  const Vector3 up = {0.0f, 1.0f, 0.0f};
  Matrix44 view;
  MakeLookAtMatrix(&view, &eye, &at, &up);
  SetViewMatrix(&view);
  SetPerspectiveFieldOfView(kFieldOfView2D);
  SetProjectionNearFar(distance * 0.1f, distance + kFarBeyondEye);
}

void SwitchDrawTarget(int target, GraphRecord* record) {
  // The mask is off while the target changes and comes back for the new one.
  const int maskRequested = QueryMaskScreenEnabled();
  EnableMaskScreen(0);
  currentDrawSoftImg = record ? &record->view : GetPrimaryScreenSoftImg();

  DrawStateRecord& state = GetDrawState();
  const int oldWidth = state.targetWidth;
  const int oldHeight = state.targetHeight;
  state.drawTarget = target;
  if (target == kDrawTargetFrontScreen) StartFrontScreenTimer();
  // -3 and -5 stand for the screens too.
  if (record) {
    state.targetWidth = record->width;
    state.targetHeight = record->height;
  } else {
    state.targetWidth = GetScreenSettings().width;
    state.targetHeight = GetScreenSettings().height;
  }
  // A target of the same size keeps the current draw area; a new size resets the clip to the whole
  // target.
  if (state.targetWidth == oldWidth && state.targetHeight == oldHeight) {
    const IntRect area = state.drawArea;
    SetDrawClipRect(area.left, area.top, area.right, area.bottom);
  } else {
    SetDrawClipRect(0, 0, state.targetWidth, state.targetHeight);
  }
  SyncDeviceCoreDrawTarget();
  Set2DCamera(state.targetWidth, state.targetHeight);
  EnableMaskScreen(maskRequested);
}

}  // namespace

DeviceSurface* DrawTargetDeviceSurface(int target) {
  return IsScreenTarget(target) ? GetDeviceScreenSurface() : GetGraphSurface(target, nullptr);
}

SOFTIMG* GetCurrentDrawSoftImg() { return currentDrawSoftImg; }

void SetCurrentDrawSoftImg(SOFTIMG* image) { currentDrawSoftImg = image; }

const SOFTIMG* GetBlendGraphSoftImg() { return blendGraphSoftImg; }

void SetBlendGraphSoftImg(const SOFTIMG* image) { blendGraphSoftImg = image; }

int SelectDrawTarget(int target) {
  if (!GetScreenSettings().graphicsSetUp) return -1;
  WaitWhileInactive();
  GraphRecord* record = nullptr;
  if (!IsScreenTarget(target)) {
    record = GetGraphRecord(target);
    // Only graphs whose original image is made for drawing into can be selected; failures leave
    // the current target unchanged.
    if (!record || !record->original || !record->original->drawValid) return -1;
  }
  if (SelectDeviceRenderTarget(target) != 0) return -1;
  SwitchDrawTarget(target, record);
  return 0;
}

void FallBackToScreenTarget() {
  if (!GetScreenSettings().graphicsSetUp) return;
  // The device result is ignored, so the software state moves to the back screen even if the
  // device switch fails.
  SelectDeviceRenderTarget(kDrawTargetBackScreen);
  SwitchDrawTarget(kDrawTargetBackScreen, nullptr);
}

int GetDrawTarget() { return GetDrawState().drawTarget; }
