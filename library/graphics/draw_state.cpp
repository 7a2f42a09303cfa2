/*
 * Holds the shared DrawStateRecord and the setters for draw area, blend mode, bright, blend graph,
 * filter and vertical-sync settings. Each setter updates the record, copies the value into the
 * software renderer's settings where it has one, and then calls the device-core sync so both back
 * ends see the same state. Setters that would not change anything return early and skip the
 * inactive wait. InitializeDrawState resets the record while keeping the settings chosen before
 * start-up, then selects the front screen, which sets the draw area and the 2D camera.
 */
#include "graphics/draw_state.h"

#include "direct3d9/device_ops.h"
#include "direct3d9/device_state_cache.h"
#include "graphics/camera_state.h"
#include "graphics/device_core_link.h"
#include "graphics/draw_target.h"
#include "graphics/graph_handles.h"
#include "graphics/light_table.h"
#include "graphics/mask_screen.h"
#include "graphics/screen_settings.h"
#include "software_renderer/blend_tables.h"
#include "software_renderer/soft_draw_settings.h"
#include "system/message_pump.h"
#include "system/system_state.h"

namespace {

constexpr uint32_t kBrightWhite = 0x00FFFFFF;
constexpr int kTextureAddressClamp = 3;
constexpr float kDefaultDrawDepth2D = 0.2f;

// Presents wait for the vertical blank until EnableVSyncWait(0).
DrawStateRecord drawState = [] {
  DrawStateRecord initial = {};
  initial.initialPresentInterval = 1;
  return initial;
}();

// Used on every stored param and colour value, e.g. 300 becomes 255 and -4 becomes 0.
int Clamp255(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

}  // namespace

void StoreDrawArea(const IntRect& area) {
  drawState.drawArea = area;
  // The float copy is kept in step with the integer area by every store.
  drawState.drawAreaFloat[0] = static_cast<float>(area.left);
  drawState.drawAreaFloat[1] = static_cast<float>(area.top);
  drawState.drawAreaFloat[2] = static_cast<float>(area.right);
  drawState.drawAreaFloat[3] = static_cast<float>(area.bottom);
  GetSoftDrawSettings().drawArea = area;
  SyncDeviceCoreDrawTarget();
}

DrawStateRecord& GetDrawState() { return drawState; }

int InitializeDrawState() {
  // The restore handler lives with the graphics start-up, and the light
  // table is not part of this block: both outlive the reset.
  const DrawStateRecord kept = drawState;
  drawState = DrawStateRecord{};
  drawState.noVSyncWait = kept.noVSyncWait;
  drawState.initialPresentInterval = kept.initialPresentInterval;
  drawState.emulation320x240Request = kept.emulation320x240Request;
  // The camera takes its defaults before the first target is selected, so
  // that the 2D camera built there has an aspect scale and a field of view.
  ResetCameraAndFog();
  ResetMaskFlags();

  drawState.blendGraph = -1;
  // Every stage and address slot starts at kTextureAddressClamp.
  for (auto& stage : drawState.textureAddress) {
    for (int32_t& mode : stage) mode = kTextureAddressClamp;
  }
  drawState.drawDepth2D = kDefaultDrawDepth2D;
  drawState.deviceWord = 1;
  drawState.createAlphaTest = 1;
  drawState.alphaTestOverride = -1;
  SoftDrawSettings& soft = GetSoftDrawSettings();
  soft.blendMode = 0;
  soft.blendParam = 0;
  soft.mmxFlag = 0;
  SetBlendGraphSoftImg(nullptr);
  // The stored bright starts at 0, so this always takes effect.
  SetBrightRGB(255, 255, 255);

  // The target is set to the back screen first, and SelectDrawTarget then switches to the front
  // screen and sets the target size.
  drawState.drawTarget = kDrawTargetBackScreen;
  SelectDrawTarget(kDrawTargetFrontScreen);
  // Uses the target size that selection just stored, so the clip starts at the whole target.
  SetDrawClipRect(0, 0, drawState.targetWidth, drawState.targetHeight);
  SyncDeviceCoreDrawSettings();
  ResetLightingDefaults();
  return 0;
}

int SetBlendModeAndParam(int mode, int param) {
  // Compared before clamping, so a repeated out-of-range param is stored again each call, with the
  // same result.
  if (mode == drawState.blendMode && param == drawState.blendParam) return 0;
  WaitWhileInactive();
  drawState.blendMode = mode;
  drawState.blendParam = Clamp255(param);
  GetSoftDrawSettings().blendMode = drawState.blendMode;
  GetSoftDrawSettings().blendParam = drawState.blendParam;
  SyncDeviceCoreDrawSettings();
  return 0;
}

int SetBrightRGB(int red, int green, int blue) {
  const uint32_t bright = drawState.drawBright;
  // The arguments are compared unclamped with the stored bytes; when any differs, all three are
  // clamped and packed as 0x00RRGGBB.
  if (red == static_cast<int>((bright >> 16) & 0xFF) &&
      green == static_cast<int>((bright >> 8) & 0xFF) && blue == static_cast<int>(bright & 0xFF)) {
    return 0;
  }
  drawState.drawBright = static_cast<uint32_t>(Clamp255(red)) << 16 |
                         static_cast<uint32_t>(Clamp255(green)) << 8 |
                         static_cast<uint32_t>(Clamp255(blue));
  GetSoftDrawSettings().drawBright = drawState.drawBright;
  SyncDeviceCoreDrawSettings();
  return 0;
}

void SetDrawBrightPacked(int value) {
  // Only the low 24 bits are kept, e.g. 0xFF808080 is stored as 0x808080.
  const uint32_t bright = static_cast<uint32_t>(value) & kBrightWhite;
  if (bright == drawState.drawBright) return;
  drawState.drawBright = bright;
  GetSoftDrawSettings().drawBright = bright;
  SyncDeviceCoreDrawSettings();
}

uint32_t DeviceDrawColor() {
  // Alpha is 255 with blending off and otherwise the blend param, e.g. param 128 with full bright
  // gives 0x80FFFFFF.
  const uint32_t alpha =
      drawState.blendMode == 0 ? 255 : static_cast<uint32_t>(drawState.blendParam);
  return alpha << 24 | (drawState.drawBright & kBrightWhite);
}

int SetBlendGraph(int graph, int borderParam, int borderRange) {
  if (graph == drawState.blendGraph && borderParam == drawState.blendBorderParam &&
      borderRange == drawState.blendBorderRange) {
    return 0;
  }
  const GraphRecord* record = nullptr;
  if (graph != -1) {
    record = GetGraphRecord(graph);
    // An unknown graph fails with nothing changed; -1 alone removes the blend graph.
    if (!record) return -1;
  }
  WaitWhileInactive();
  drawState.blendGraph = graph;
  drawState.blendBorderParam = Clamp255(borderParam);
  drawState.blendBorderRange = Clamp255(borderRange);
  SetBlendGraphSoftImg(record ? &record->original->image : nullptr);
  // The weight table is rebuilt from the clamped border values on every change.
  MakeBlendGraphWeightTable(drawState.blendBorderParam, drawState.blendBorderRange);
  SyncDeviceCoreDrawSettings();
  return 0;
}

void DropBlendGraph() {
  drawState.blendGraph = -1;
  SetBlendGraphSoftImg(nullptr);
  SyncDeviceCoreDrawSettings();
}

int CheckBlendGraphCovers(const GraphRecord* record) {
  if (drawState.blendGraph == -1) return 0;
  const GraphRecord* blend = GetGraphRecord(drawState.blendGraph);
  if (!blend) return -1;
  // Returns 0 with no blend graph or one at least as large as the drawn graph, and -1 when it is
  // smaller or its record is gone.
  return blend->width >= record->width && blend->height >= record->height ? 0 : -1;
}

int SetDrawFilterMode(int mode) {
  drawState.filterMode = mode;
  SyncDeviceCoreDrawSettings();
  return 0;
}

int GetDrawFilterMode() { return drawState.filterMode; }

int GetDrawTargetSize(int target, int* width, int* height) {
  if (target == kDrawTargetBackScreen || target == kDrawTargetFrontScreen) {
    *width = GetScreenSettings().width;
    *height = GetScreenSettings().height;
    return 0;
  }
  const GraphRecord* record = GetGraphRecord(target);
  if (!record) return -1;
  *width = record->width;
  *height = record->height;
  return 0;
}

int SetDrawClipRect(int x1, int y1, int x2, int y2) {
  // The request is kept as given, before swapping and clamping.
  drawState.requestedDrawArea = {x1, y1, x2, y2};
  int width = 0;
  int height = 0;
  if (GetDrawTargetSize(drawState.drawTarget, &width, &height) != 0) return -1;
  if (x2 < x1) {
    const int t = x1;
    x1 = x2;
    x2 = t;
  }
  if (y2 < y1) {
    const int t = y1;
    y1 = y2;
    y2 = t;
  }
  auto clamp = [](int v, int limit) { return v < 0 ? 0 : (v > limit ? limit : v); };
  // E.g. a 640x480 target with (700, -10, 100, 50) swaps to x 100..700, then clamps to {100, 0,
  // 640, 50}.
  StoreDrawArea({clamp(x1, width), clamp(y1, height), clamp(x2, width), clamp(y2, height)});
  const IntRect& area = drawState.drawArea;
  // An area of zero width or height marks the draw area empty, which the draw calls treat as
  // nothing to draw, and returns 0 without touching the device.
  if (area.left == area.right || area.top == area.bottom) {
    drawState.drawAreaEmpty = 1;
    return 0;
  }
  drawState.drawAreaEmpty = 0;
  if (!GetScreenSettings().hardwareOn) return 0;
  if (!GetDeviceOps()) return -1;
  SetDeviceViewportRect(area.left, area.top, area.right, area.bottom);
  SetDeviceScissorRect(&area);
  const float areaWidth = static_cast<float>(area.right - area.left);
  const float areaHeight = static_cast<float>(area.bottom - area.top);
  // The viewport is centred on the area, e.g. x 100..640 gives centre 370 and width 540.
  SetDrawAreaViewport(static_cast<float>(area.left) + areaWidth * 0.5f,
                      static_cast<float>(area.top) + areaHeight * 0.5f, areaWidth, areaHeight);
  // The device projection carries the draw area's viewport.
  SetProjectionMatrix(&GetTransformState().projection.matrix);
  return 0;
}

int EnableVSyncWait(int flag) {
  // Stored inverted: flag 0 sets noVSyncWait to 1.
  drawState.noVSyncWait = flag == 0 ? 1 : 0;
  // The device reads its presentation interval when it is made: only a call
  // before start-up reaches it.
  if (!GetSystemState().run.initialised) {
    drawState.initialPresentInterval = flag;
    SyncDeviceCorePresentInterval();
  }
  return 0;
}

int CheckVSyncWait() { return drawState.noVSyncWait ? 0 : 1; }

int EnableScreen320x240Emulation(int flag) {
  drawState.emulation320x240Request = flag;
  return 0;
}
