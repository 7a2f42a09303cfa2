/*
 * Loads graphs from image files or from memory. The image and an optional alpha image are read
 * into a scoped pair and handed to the creation functions. For graphs loaded from a file, the file
 * name and mirror flag are recorded so that ReloadAllGraphFiles can fill the graphs again. A file
 * that no image reader takes but that opens as a stream is tried as a movie instead. Reloading
 * walks the handle table and reuses one read for consecutive graphs with the same path and mirror.
 */
#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/graph_creation.h"
#include "graphics/graph_handles.h"
#include "graphics/graph_movies.h"
#include "graphics/graph_textures.h"
#include "graphics/screen_settings.h"
#include "system/log.h"
#include "system/message_pump.h"

namespace {

constexpr int kReloadPathSize = 1024;

// An image pair read from a file or from memory, freed at the end of the
// scope.
struct ReadImages {
  GraphImage image = {};
  GraphImage alpha = {};
  int result = -1;  // 0 with alpha, 1 without, -1 not read

  ReadImages() = default;
  ReadImages(const ReadImages&) = delete;
  ReadImages& operator=(const ReadImages&) = delete;
  ~ReadImages() { Free(); }

  void Free() {
    FreeGraphImage(&image);
    FreeGraphImage(&alpha);
    result = -1;
  }
  void ReadFile(const char* fileName, int mirror) {
    Free();
    result = ReadGraphImageWithAlpha(fileName, nullptr, 0, 0, nullptr, 0, 0, &image, &alpha,
                                     mirror);
  }
  int ReadMemory(const void* bytes, int size, const void* alphaBytes, int alphaSize,
                 int mirrorFlag) {
    Free();
    result = ReadGraphImageWithAlpha(nullptr, bytes, size, 1, alphaBytes, alphaSize, 1, &image,
                                     &alpha, mirrorFlag == 1 ? 1 : 0);
    return result;
  }
  // The alpha image is passed on only when the read found one; otherwise creation gets null.
  GraphImage* AlphaOrNull() { return result == 0 ? &alpha : nullptr; }
};

// A file that no image loader reads may still be a movie; its graph shows
// the movie's frames.
int LoadMovieGraph(const char* fileName, int movieArg) {
  DrawStateRecord& state = GetDrawState();
  // The whole state is copied, but only the five creation settings changed below are put back from
  // it.
  const DrawStateRecord saved = state;
  int width = 0;
  int height = 0;
  int alpha = 0;
  const int movie = GraphMovies().open(fileName, movieArg, &width, &height, &alpha);
  if (movie < 0) {
    AppendLogFormat("右記のグラフィックファイルのロードに失敗しました：%s \n", fileName);
    return -1;
  }
  const int screenBits = GetScreenSettings().colorBits;
  // Screen depth, or 16 before start-up.
  state.createColorBits = screenBits != 0 ? screenBits : 16;
  state.movieGraphCreating = 1;
  state.createAlphaTest = 0;
  state.createSystemMemoryCopy = 1;
  // With createDrawValid 1 the set-up takes alpha from createDrawValidAlpha, not from the movie's
  // alpha flag passed below.
  state.createDrawValid = 1;
  const int graph = AddGraphHandle();
  const int setup =
      SetupGraphOriginalImage(-1, graph, width, height, alpha, 0, 0);
  // Restored before the result is checked, so both paths leave these settings as they were found.
  state.createColorBits = saved.createColorBits;
  state.movieGraphCreating = saved.movieGraphCreating;
  state.createAlphaTest = saved.createAlphaTest;
  state.createSystemMemoryCopy = saved.createSystemMemoryCopy;
  state.createDrawValid = saved.createDrawValid;
  if (setup != 0) {
    AppendLogFormat("右記のグラフィックファイルの格納用グラフィック領域の作成に失敗しました：%s",
                    fileName);
    // The failed set-up already deleted the graph, so only the movie is left to close.
    GraphMovies().close(movie);
    return -1;
  }
  // Stored on the record so that RemoveGraph closes the movie with the graph.
  GetGraphRecord(graph)->movie = movie;
  GraphMovies().showInGraph(movie, graph);
  return graph;
}

}  // namespace

int LoadGraphFile(const char* fileName, int unusedFlag, int mirrorFlag, int movieArg) {
  if (!GetScreenSettings().graphicsSetUp || !fileName) return -1;
  WaitWhileInactive();
  ReadImages read;
  read.ReadFile(fileName, mirrorFlag == 1 ? 1 : 0);
  if (read.result >= 0) {
    const int graph = CreateGraphFromGraphImagePair(&read.image, read.AlphaOrNull(), unusedFlag,
                                                    mirrorFlag, 0);
    if (graph == -1) return -1;
    SetGraphSourceFile(graph, fileName, -1);
    // A reload reads the file mirrored again.
    GetGraphRecord(graph)->fileMirror = mirrorFlag == 1 ? 1 : 0;
    return graph;
  }
  // The stream is opened only to tell a missing file from one that no image reader understands.
  const StreamHandle stream = OpenStream(fileName, 0, 0, 0);
  if (!stream) {
    AppendLogFormat("グラフィックファイル %s がありません", fileName);
    return -1;
  }
  CloseStream(stream);
  return LoadMovieGraph(fileName, movieArg);
}

int CreateGraphFromFile(const char* fileName, int) { return LoadGraphFile(fileName, 0, 0, 0); }

int CreateDivGraphFromFile(const char* fileName, int allNum, int xNum, int yNum, int width,
                           int height, int* handles, int) {
  // The product is taken in 64 bits so that e.g. 70000 × 70000 cannot wrap an int and let allNum
  // through.
  if (!handles || allNum < 0 || xNum < 0 || yNum < 0 ||
      allNum > static_cast<int64_t>(xNum) * yNum) {
    return -1;
  }
  WaitWhileInactive();
  ReadImages read;
  // A null name leaves result at -1 and takes the failure path below.
  if (fileName) read.ReadFile(fileName, 0);
  if (read.result < 0) {
    AppendLogFormat("右記のグラフィックファイルのロードに失敗しました：%s",
                    fileName ? fileName : "");
    return -1;
  }
  const int result = CreateDivGraphFromGraphImage(&read.image, read.AlphaOrNull(), allNum, xNum,
                                                  yNum, width, height, handles, 0, 0, 0);
  if (result == 0) {
    // Each piece gets a file record of its own with the same path.
    for (int i = 0; i < allNum; ++i) SetGraphSourceFile(handles[i], fileName, -1);
  }
  return result;
}

int CreateGraphFromFileImage(const void* fileBytes, int size, const void* alphaBytes,
                             int alphaSize, int unusedFlag, int mirrorFlag) {
  ReadImages read;
  if (read.ReadMemory(fileBytes, size, alphaBytes, alphaSize, mirrorFlag) < 0) return -1;
  return CreateGraphFromGraphImagePair(&read.image, read.AlphaOrNull(), unusedFlag, mirrorFlag,
                                       0);
}

int UpdateGraphFromFileImage(const void* fileBytes, int size, int graph, const void* alphaBytes,
                             int alphaSize, int unusedFlag, int mirrorFlag) {
  ReadImages read;
  if (read.ReadMemory(fileBytes, size, alphaBytes, alphaSize, mirrorFlag) < 0) return -1;
  return UpdateGraphFromGraphImagePair(&read.image, read.AlphaOrNull(), graph, unusedFlag,
                                       mirrorFlag, 0);
}

void ReloadAllGraphFiles() {
  AppendLog("グラフィックを復帰します\n");
  ReadImages read;
  // The last read is reused while the next graph's path and mirror match, so the pieces of a
  // divided picture in consecutive slots read their file once.
  char lastPath[kReloadPathSize] = "";
  int lastMirror = 0;
  for (int slot = 0; slot < GraphTableEndIndex(); ++slot) {
    const int graph = GraphHandleAtSlot(slot);
    const GraphRecord* record = GetGraphRecord(graph);
    if (!record || !record->sourceFile) continue;
    // The transfer gives the graph a file record of its own and may free the
    // shared one, so the path is held apart.
    char path[kReloadPathSize];
    std::strncpy(path, record->sourceFile->path, sizeof path - 1);
    // Paths longer than 1023 bytes are cut here.
    path[sizeof path - 1] = '\0';
    const int mirror = record->fileMirror;
    if (read.result < 0 || std::strcmp(path, lastPath) != 0 || mirror != lastMirror) {
      read.ReadFile(path, mirror);
      std::strcpy(lastPath, path);
      lastMirror = mirror;
      if (read.result < 0) {
        AppendLogFormat("ファイル:%s がロードできませんでした", path);
        // lastPath is kept, but the -1 result forces the next graph to read again, even from the
        // same path.
        continue;
      }
    }
    // fileX and fileY pick the graph's area out of the whole file image.
    TransferGraphImageToGraph(nullptr, nullptr, nullptr, path, 0, &read.image, read.AlphaOrNull(),
                              record->fileX, record->fileY, graph, mirror);
  }
}
