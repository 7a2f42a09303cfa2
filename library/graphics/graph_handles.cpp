/*
 * Keeps the table of graph handles and the records behind them, and builds, shares and frees the
 * original images those records point into. A graph is made in two steps. AddGraphHandle takes a
 * slot and a zeroed record. Then SetupGraphOriginalImage or SetupDerivedGraph attaches an
 * original, and BuildGraphDrawInfo cuts the graph's view (and device pieces) out of it. Originals
 * and source-file records are reference-counted, so derived graphs share them and RemoveGraph
 * frees each only when its last user goes. Set-up reads the shared draw state and screen settings
 * as they stand at the moment of creation.
 */
#include "graphics/graph_handles.h"

#include <cstddef>
#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/graph_textures.h"
#include "graphics/draw_target.h"
#include "graphics/graph_movies.h"
#include "graphics/screen_mode.h"
#include "graphics/screen_settings.h"
#include "system/handle_table.h"
#include "system/log.h"
#include "system/tracked_memory.h"

namespace {

// MakeFullPath writes at most 260 bytes.
constexpr int kFullPathBufferSize = 1024;

// One static table for every graph; its slots hold the GraphRecord pointers allocated in
// AddGraphHandle and freed in RemoveGraph.
HandleTableStorage<kHandleKindGraph, kGraphHandleCapacity> graphHandles;

// Detaches the file from the record first, then frees the file record only when no other graph
// still counts on it; a record with no file is left as it is.
void DropSourceFile(GraphRecord* record) {
  GraphSourceFile* file = record->sourceFile;
  record->sourceFile = nullptr;
  if (file && --file->referenceCount <= 0) FreeTrackedMemory(file);
}

// The colour bits that new graphs get: the creation setting, else the
// screen's (0 before start-up, which makes 32-bit graphs).
int NewGraphColorBits() {
  const int bits = GetDrawState().createColorBits;
  return bits != 0 ? bits : GetScreenSettings().colorBits;
}

// Shared failure path of set-up: logs, deletes the half-built graph (which also frees any original
// already attached) and returns -1 for the caller to pass on.
int FailSetup(int graph, const char* text) {
  AppendLog(text);
  RemoveGraph(graph, 0);
  return -1;
}

}  // namespace

int AddGraphHandle() {
  HandleTable* table = &graphHandles.table;
  // The count is checked before anything is allocated, so a full table ends the process without a
  // record in hand.
  if (table->liveCount >= kGraphHandleCapacity) {
    ExitWithError("グラフィックの数が許容量を越えました終了します");
  }
  auto* record = static_cast<GraphRecord*>(TRACKED_ALLOC_ZEROED(sizeof(GraphRecord)));
  if (!record) ExitWithError("メモリの確保に失敗しました");
  // The record is zeroed, but movie must be -1 because RemoveGraph closes whatever movie is stored
  // and -1 is the value close leaves alone.
  record->movie = -1;
  const int handle = AddHandle(table, record);
  record->handle = handle;
  record->checkId = HandleCheck(handle);
  return handle;
}

// Null whenever LookupHandle finds no live record for the value; every function below tests this
// before touching a record.
GraphRecord* GetGraphRecord(int value) {
  return static_cast<GraphRecord*>(LookupHandle(&graphHandles.table, value));
}

int CheckGraphHandle(int value) { return GetGraphRecord(value) ? 1 : 0; }

// A view of the record only: the pointers stay owned by the record and its original, so the result
// must not outlive the graph; imageFlags stays null for a graph without an original.
DeviceGraph DeviceGraphOf(const GraphRecord& record) {
  DeviceGraph graph = {};
  graph.width = record.width;
  graph.height = record.height;
  if (record.original) graph.imageFlags = &record.original->hardwareImage;
  graph.image = record.original;
  graph.pieceCount = record.drawPieceCount;
  graph.pieces = record.drawPieces;
  return graph;
}

int QueryGraphSize(int graph, int* width, int* height) {
  int w = 0;
  int h = 0;
  // Handles -2 and -4 report the screen's size instead of a graph's.
  if (graph == -2 || graph == -4) {
    w = GetScreenSettings().width;
    h = GetScreenSettings().height;
  } else {
    const GraphRecord* record = GetGraphRecord(graph);
    if (!record) return -1;
    w = record->width;
    h = record->height;
  }
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

int RemoveGraph(int graph, int) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  // Drawing must not go on into freed pixels: a deleted target gives way to
  // the screen, a deleted blend graph to none, while the graph's textures
  // still exist for the device to draw what it holds and let them go.
  DrawStateRecord& state = GetDrawState();
  if (state.drawTarget == graph) FallBackToScreenTarget();
  if (state.blendGraph == graph) DropBlendGraph();
  // Closing "no movie" fails without effect; every graph goes through it.
  GraphMovies().close(record->movie);
  GraphOriginalImage* original = record->original;
  FreeGraphDrawPieces(record);
  if (original) {
    // The view is a sub-image of the original's image, so it is released before the original may
    // be freed.
    ReleaseSoftImg(&record->view);
    // Only the last graph using the original frees its surfaces, textures and pixels; pieces of a
    // divided picture and derived graphs keep it alive.
    if (--original->referenceCount <= 0) {
      ReleaseGraphTargetSurfaces(original);
      FreeGraphTexturePieces(original);
      ReleaseSoftImg(&original->image);
      FreeTrackedMemory(original);
    }
    record->original = nullptr;
  }
  if (record->ownedBuffer1) FreeTrackedMemory(record->ownedBuffer1);
  if (record->ownedBuffer2) FreeTrackedMemory(record->ownedBuffer2);
  // Drops this graph's count on its source file, freeing the file record when it was the last
  // user.
  SetGraphSourceFile(graph, nullptr, -1);
  RemoveHandle(&graphHandles.table, graph);
  // The watcher is set after the handle is gone, so code reacting to it no longer finds the graph.
  if (record->deleteWatcher) *record->deleteWatcher = 1;
  FreeTrackedMemory(record);
  return 0;
}

int RemoveAllGraphs(int) {
  // Before graphics set-up this does nothing; afterwards every graph is deleted.
  if (!GetScreenSettings().graphicsSetUp) return 0;
  ResetGraphHandleTable();
  return 0;
}

void ResetGraphHandleTable() {
  HandleTable* table = &graphHandles.table;
  // Walks every slot up to endIndex and deletes each live handle; empty slots give a negative
  // handle and are skipped.
  for (int slot = 0; slot < table->endIndex; ++slot) {
    const int handle = HandleAtSlot(table, slot);
    if (handle >= 0) RemoveGraph(handle, 0);
  }
}

int GraphTableEndIndex() { return graphHandles.table.endIndex; }

int GraphHandleAtSlot(int slot) { return HandleAtSlot(&graphHandles.table, slot); }

int GraphLiveCount() { return graphHandles.table.liveCount; }

int SetGraphDeleteWatcher(int graph, int* flag) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  record->deleteWatcher = flag;
  // Cleared at once so that a later 1 means this graph was deleted; a null flag stops the
  // watching.
  if (flag) *flag = 0;
  return 0;
}

int SetGraphSourceFile(int graph, const char* fileName, int shareFrom) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  // A refused share leaves the graph's own file as it was.
  GraphRecord* from = nullptr;
  if (!fileName && shareFrom != -1) {
    from = GetGraphRecord(shareFrom);
    if (!from) return -1;
  }
  // The shared file is counted before the old one is dropped, so sharing a file the graph already
  // holds (count 1) goes 1→2→1 instead of freeing it in between.
  GraphSourceFile* const shared = from ? from->sourceFile : nullptr;
  if (shared) ++shared->referenceCount;
  DropSourceFile(record);
  if (fileName) {
    char fullPath[kFullPathBufferSize];
    // The old file is already dropped, so a failed path leaves the graph with no file at all.
    if (MakeFullPath(fileName, fullPath, nullptr) != 0) return -1;
    const size_t length = std::strlen(fullPath);
    auto* file = static_cast<GraphSourceFile*>(
        TRACKED_ALLOC(offsetof(GraphSourceFile, path) + length + 1));
    if (!file) {
      AppendLog("転送する画像ファイルのファイル名を保存するメモリ領域の確保に失敗しました\n");
      return -1;
    }
    file->referenceCount = 1;
    std::memcpy(file->path, fullPath, length + 1);
    record->sourceFile = file;
    return 0;
  }
  record->sourceFile = shared;
  return 0;
}

int SetupGraphOriginalImage(int mipCount, int graph, int width, int height, int alpha,
                            int palette, int dxtCode) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  const DrawStateRecord& state = GetDrawState();
  const bool hardware = GetScreenSettings().hardwareOn != 0;
  int blendGraph = 0;
  // A render target takes its alpha from the creation setting, and only on the device; the
  // caller's alpha and the blend-graph setting are ignored here.
  if (state.createDrawValid == 1) {
    // Only a device render target can keep an alpha channel of its own.
    alpha = hardware && state.createDrawValidAlpha ? 1 : 0;
  } else {
    alpha = alpha ? 1 : 0;
    blendGraph = state.createBlendGraph ? 1 : 0;
  }
  // On the device an alpha channel keeps its 8 bits on a 16-bit screen too,
  // unless the graph's depth was asked for.
  const int colorBits =
      hardware && alpha && state.createColorBits == 0 ? 32 : NewGraphColorBits();
  auto* original =
      static_cast<GraphOriginalImage*>(TRACKED_ALLOC_ZEROED(sizeof(GraphOriginalImage)));
  if (!original) {
    return FailSetup(graph, "グラフィックのオリジナル画像データ保存用メモリの確保に失敗しました\n");
  }
  original->alpha = static_cast<uint8_t>(alpha);
  original->blendGraph = static_cast<uint8_t>(blendGraph);
  // With the device only graphs made for drawing into get a render target.
  original->drawValid = blendGraph ? 0 : (hardware ? (state.createDrawValid == 1) : 1);
  // Colour-keyed transparency on the device is an alpha test.
  original->alphaTest = hardware && !alpha && !blendGraph && !original->drawValid &&
                        state.createAlphaTest;
  original->palette = palette ? 1 : 0;
  original->softwareImage = 1;
  original->colorBits = static_cast<uint8_t>(colorBits);
  original->transparentColor = state.transColor;
  original->width = width;
  original->height = height;
  original->referenceCount = 1;
  // 16 bits with alpha gives 15 + 1 = 16; 32 bits without alpha gives 17.
  original->formatIndex = (colorBits == 16 ? kGraphFormatSoft16 : kGraphFormatSoft32) + alpha;
  record->original = original;
  record->originalX = 0;
  record->originalY = 0;
  record->width = width;
  record->height = height;

  if (blendGraph) {
    if (CreateSoftImg(&original->image, width, height, -1, 0, kSoftImgSingle8, 0, 0, 0,
                      nullptr) != 0) {
      return FailSetup(graph, "ブレンド画像用メモリイメージの作成に失敗しました\n");
    }
  } else {
    const int colorType = colorBits == 16 ? kSoftImgColor16 : kSoftImgColor32;
    uint32_t transparent = 0xFFFF;
    if (!palette) {
      // transColor is 0x00RRGGBB; e.g. 0xFF00FF splits into red 255, green 0, blue 255, packed
      // into the image's own pixel format with full alpha.
      const uint32_t c = state.transColor;
      transparent = PackColorCode(GetSoftImgColorFormat(colorType, alpha, 0), (c >> 16) & 0xFF,
                                  (c >> 8) & 0xFF, c & 0xFF, 255);
    }
    if (CreateSoftImg(&original->image, width, height, -1, transparent, colorType,
                      palette ? 1 : 0, alpha, 0, nullptr) != 0) {
      return FailSetup(graph, "メモリイメージの作成に失敗しました\n");
    }
  }
  // The device part is built only with hardware on, after the software image exists; its failure,
  // like that of the draw info, deletes the graph.
  if (hardware && SetupGraphHardwareImage(original, mipCount, dxtCode) != 0) {
    RemoveGraph(graph, 0);
    return -1;
  }
  if (BuildGraphDrawInfo(graph) != 0) {
    RemoveGraph(graph, 0);
    return -1;
  }
  return 0;
}

int BuildGraphDrawInfo(int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record || !record->original) return -1;
  // Rebuilds from scratch, so it can be called again after the area or original changes; the old
  // view is released and zeroed before the new sub-image is cut.
  ReleaseSoftImg(&record->view);
  record->view = SOFTIMG{};
  CreateSubSoftImg(&record->view, &record->original->image, record->originalX,
                   record->originalY, record->width, record->height);
  if (record->original->hardwareImage && BuildGraphDrawPieces(record) != 0) return -1;
  // An area that leaves the original makes no view; such a graph is refused
  // rather than drawn from outside its pixels.
  return IsSoftImgValid(&record->view) ? 0 : -1;
}

// The offsets add up along the chain: a source at originalX 32 with x 8 gives 40. The area is not
// checked here; BuildGraphDrawInfo refuses one that leaves the original.
int SetupDerivedGraph(int source, int graph, int x, int y, int width, int height) {
  GraphRecord* from = GetGraphRecord(source);
  GraphRecord* record = GetGraphRecord(graph);
  if (!from || !record || !from->original) return -1;
  record->original = from->original;
  // The derived graph counts as a user of the original, so deleting the source leaves its pixels
  // in place.
  ++record->original->referenceCount;
  SetGraphSourceFile(graph, nullptr, source);
  record->fileX = from->fileX + x;
  record->fileY = from->fileY + y;
  record->fileMirror = from->fileMirror;
  record->originalX = from->originalX + x;
  record->originalY = from->originalY + y;
  record->width = width;
  record->height = height;
  return BuildGraphDrawInfo(graph);
}

int CreateDerivedGraph(int x, int y, int width, int height, int source) {
  const GraphRecord* from = GetGraphRecord(source);
  if (!from || x < 0 || y < 0 || x >= from->width || y >= from->height) return -1;
  // The area is clipped to the source: a source 100 wide with x 90 and width 20 gives width 10.
  if (width > from->width - x) width = from->width - x;
  if (height > from->height - y) height = from->height - y;
  const int graph = AddGraphHandle();
  if (SetupDerivedGraph(source, graph, x, y, width, height) != 0) {
    RemoveGraph(graph, 0);
    return -1;
  }
  return graph;
}

