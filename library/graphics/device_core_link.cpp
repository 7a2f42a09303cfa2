/*
 * Connects the graphics core and the device layer in both directions. LinkDeviceCoreHooks fills
 * the device layer's hook table with small adapters over core functions: screen description,
 * software images, transparent colour, graph creation and textures, lights and matrices. The Sync
 * functions copy the core's draw state, draw target, camera and light table into DeviceCoreInputs.
 * When device operations exist, they also push the viewport, the colour and the blend texture to
 * the device.
 */
#include "graphics/device_core_link.h"

#include "direct3d9/core_inputs.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_state_cache.h"
#include "graphics/graph_textures.h"
#include "graphics/screen_settings.h"
#include "system/log.h"
#include "graphics/camera_state.h"
#include "graphics/draw_state.h"
#include "graphics/graph_creation.h"
#include "graphics/graph_handles.h"
#include "graphics/light_table.h"
#include "graphics/presentation.h"
#include "graphics/screen_images.h"
#include "graphics/screen_mode.h"

namespace {

// Copies the core's screen settings, plus the 320x240 emulation request and state, into the
// device's screen record.
void DescribeScreen(DeviceScreen* out) {
  const ScreenSettings& screen = GetScreenSettings();
  out->graphicsSetUp = screen.graphicsSetUp;
  out->width = screen.width;
  out->height = screen.height;
  out->colorBits = screen.colorBits;
  out->refreshRate = screen.refreshRate;
  out->hardwareRefused = screen.hardwareRefused;
  out->windowRectSet = screen.windowRectSet;
  out->emulationRequested = GetScreen320x240EmulationRequest();
  out->emulationActive = screen.emulation320x240Active;
}

int DescribeTargetSoftImage(int drawTarget, GraphImage* view) {
  const SOFTIMG* image = GetPrimaryScreenSoftImg();
  // A negative target means the primary screen's image, otherwise the graph's own view; an unknown
  // graph or an invalid image gives -1.
  if (drawTarget >= 0) {
    const GraphRecord* record = GetGraphRecord(drawTarget);
    if (!record) return -1;
    image = &record->view;
  }
  if (!IsSoftImgValid(image)) return -1;
  *view = GraphImage{};
  // The view is zeroed first, so fields not set here read as zero.
  view->format = *image->body->format;
  view->width = image->width;
  view->height = image->height;
  view->pitch = image->body->pitch;
  view->pixels = image->pixels;
  return 0;
}

int GetTransColor(int* enabled) {
  const DrawStateRecord& state = GetDrawState();
  // enabled is the inverse of noTransColor and may be null.
  if (enabled) *enabled = state.noTransColor ? 0 : 1;
  return static_cast<int>(state.transColor);
}

void SetTransColor(int color, int enabled) {
  DrawStateRecord& state = GetDrawState();
  // Only the low 24 colour bits are kept: 0xFF102030 is stored as 0x102030.
  state.transColor = static_cast<uint32_t>(color) & 0x00FFFFFF;
  state.noTransColor = enabled ? 0 : 1;
}

int UpdateFromImage(const GraphImage* image, int graph) {
  // The core function takes a non-const pointer, so it gets a local copy and the caller's const
  // image is left as it was.
  GraphImage copy = *image;
  return UpdateGraphFromGraphImage(&copy, graph);
}

int UpdateFromFileImage(const void* bytes, int size, int graph) {
  return UpdateGraphFromFileImage(bytes, size, graph, nullptr, 0, 0, 0);
}

int UpdateFromPair(const GraphImage* image, const GraphImage* alpha, int graph) {
  GraphImage copy = *image;
  // A null alpha stays null rather than becoming a zeroed image.
  GraphImage alphaCopy = alpha ? *alpha : GraphImage{};
  return UpdateGraphFromGraphImagePair(&copy, alpha ? &alphaCopy : nullptr, graph, 0, 0, 0);
}

int CreateFromFileImage(const void* bytes, int size) {
  return CreateGraphFromFileImage(bytes, size, nullptr, 0, 0, 0);
}

int Remove(int graph) { return RemoveGraph(graph, 0); }

int RefreshTextures(void* image) {
  return RefreshGraphTextures(static_cast<GraphOriginalImage*>(image));
}

void ReleaseTextures() { ReleaseAllGraphTextures(); }
void CreateTextures() { CreateAllGraphTextures(); }

// The blend graph's texture, with its border settings and the reciprocal
// size that turns graph pixels into blend-texture coordinates.
void SendBlendGraph(const DrawStateRecord& state) {
  DeviceTexture* texture = nullptr;
  // An unknown blend graph, or one without a texture, sends a null texture, and only the latter is
  // logged; the size comes from the first draw piece's texture.
  if (const GraphRecord* record = GetGraphRecord(state.blendGraph)) {
    texture = GetGraphTexture(state.blendGraph);
    if (texture) {
      const GraphTexturePiece& piece = *record->drawPieces[0].texturePiece;
      SetDeviceBlendTextureSize(piece.textureWidth, piece.textureHeight);
    } else {
      AppendLog("ブレンド画像のテクスチャがありません\n");
    }
  }
  SetDeviceBlendTexture(texture, state.blendBorderParam, state.blendBorderRange);
}

}  // namespace

int LinkDeviceCoreHooks() {
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  // Lambdas without captures convert to the plain function pointers the hooks hold.
  hooks.describeScreen = DescribeScreen;
  hooks.setScreenColorBits = [](int colorBits) { GetScreenSettings().colorBits = colorBits; };
  hooks.setHardwareOn = [](int on) { GetScreenSettings().hardwareOn = on; };
  hooks.createDirectDrawObject = CreateDirectDrawObject;
  hooks.releaseDirectDrawObject = ReleaseDirectDrawObject;
  hooks.applyDisplayMode = ApplyDisplayMode;
  hooks.restoreDesktopDisplayMode = RestoreDesktopDisplayMode;
  hooks.freeDisplayModeList = FreeDisplayModeList;
  hooks.measureVSyncInterval = [] { MeasureVSyncInterval(); };
  hooks.describeTargetSoftImage = DescribeTargetSoftImage;
  hooks.getGraphTransColor = GetTransColor;
  hooks.setGraphTransColor = SetTransColor;
  hooks.updateGraphFromGraphImage = UpdateFromImage;
  hooks.updateGraphFromFileImage = UpdateFromFileImage;
  hooks.updateGraphFromGraphImagePair = UpdateFromPair;
  hooks.createGraphFromFileImage = CreateFromFileImage;
  hooks.removeGraph = Remove;
  hooks.releaseAllGraphTextures = ReleaseTextures;
  hooks.createAllGraphTextures = CreateTextures;
  hooks.refreshGraphTextures = RefreshTextures;
  hooks.getGraphTexture = GetGraphTexture;
  hooks.getGraphSurface = GetGraphSurface;
  hooks.applyLightHandles = [] { ApplyLightHandles(); };
  hooks.updateCombinedMatrices = UpdateCombinedMatrices;
  hooks.setProjectionMatrix = [](const Matrix44* matrix) { SetProjectionMatrix(matrix); };
  hooks.setViewportMatrix = [](const Matrix44* matrix) { SetViewportMatrix(matrix); };
  const int unlinked = CountUnlinkedDeviceCoreHooks();
  if (unlinked == 0) return 0;
  AppendLogFormat("デバイス層から呼ぶグラフィックス関数のうち %d 個が設定されていません", unlinked);
  return -1;
}

void SyncDeviceCoreDrawSettings() {
  const DrawStateRecord& state = GetDrawState();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  inputs.blendMode = state.blendMode;
  inputs.blendParam = state.blendParam;
  inputs.drawBright = state.drawBright;
  inputs.filterMode = state.filterMode;
  inputs.drawZ = state.drawDepth2D;
  inputs.alphaTestFunc = state.alphaTestOverride;
  for (int s = 0; s < kTextureStageCount; ++s) {
    inputs.addressU[s] = state.textureAddress[s][0];
    inputs.addressV[s] = state.textureAddress[s][1];
    inputs.addressW[s] = state.textureAddress[s][2];
  }
  // Batched vertices carry their colour, so a new colour needs no flush.
  SetDeviceColor(DeviceDrawColor());
  // The blend texture is resent when the graph changes or whenever one is set: -1 to -1 sends
  // nothing, 3 to 3 sends again.
  if (inputs.blendGraph != state.blendGraph || state.blendGraph != -1) {
    inputs.blendGraph = state.blendGraph;
    // Without device operations only the graph number is recorded.
    if (GetDeviceOps()) SendBlendGraph(state);
  }
}

void SyncDeviceCoreDrawTarget() {
  const DrawStateRecord& state = GetDrawState();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  inputs.drawTarget = state.drawTarget;
  inputs.targetWidth = state.targetWidth;
  inputs.targetHeight = state.targetHeight;
  inputs.drawArea = state.drawArea;
  for (int i = 0; i < 4; ++i) inputs.drawAreaF[i] = state.drawAreaFloat[i];
  // The viewport is the draw area: it clips every device draw.
  if (GetDeviceOps()) {
    const IntRect& area = state.drawArea;
    SetDeviceViewportRect(area.left, area.top, area.right, area.bottom);
  }
}

void SyncDeviceCorePresentInterval() {
  // Any nonzero interval becomes 1.
  GetDeviceCoreInputs().presentWaitsVSync = GetDrawState().initialPresentInterval != 0 ? 1 : 0;
}

void SyncDeviceCoreCamera() {
  const TransformState& transform = GetTransformState();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  inputs.world = transform.world.matrix;
  inputs.view = transform.view.matrix;
  inputs.projection = transform.projection.matrix;
  inputs.viewportMatrix = transform.viewport.matrix;
  inputs.fogEnable = GetFogSettings().enable;
}

void SyncDeviceCoreLights() {
  LightTable& table = GetLightTable();
  DeviceCoreInputs& inputs = GetDeviceCoreInputs();
  inputs.lightingOff = table.lightingOff;
  // A forced refresh also marks the lights changed.
  inputs.lightsChanged = table.lightsChanged || table.force;
  inputs.material = table.material;
  // The device clears its copy once it has taken the material.
  if (table.materialChanged) {
    // The table's flag is handed over and cleared, so each material change is reported once.
    inputs.materialChanged = 1;
    table.materialChanged = 0;
  }
}
