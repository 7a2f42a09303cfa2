#include "sound/movie_directshow.h"

#include <windows.h>
#include <control.h>
#include <strmif.h>

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <new>

#include "Ombrel.h"
#include "sound/dshow_base.h"
#include "sound/dshow_guids.h"
#include "sound/graph_call.h"
#include "sound/movie_renderer.h"
#include "system/file_access.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"

namespace {

constexpr int kCopyChunk = 1 << 20;
constexpr int kMovieLoopBit = 2;
// A movie the graph has not rendered by then is given up: a valid one takes
// under a second here, several on a busy machine.
constexpr DWORD kRenderFileLimitMs = 20000;
// Room for "ファイル:" + a path of 260 bytes + " が開けませんでした".
constexpr size_t kFailureTextSize = 512;
// A run, pause, stop or seek of a movie's graph takes milliseconds, a
// second or two on a busy machine; one that has not returned by then is
// given up (see ControlMovieGraphWithin).
constexpr DWORD kGraphControlLimitMs = 10000;

void ReleaseMovieInterfaces(MovieRecord* movie) {
  ReleaseInterface(&movie->overlaySurface);
  ReleaseInterface(&movie->basicAudio);
  ReleaseInterface(&movie->mediaSeeking);
  ReleaseInterface(&movie->mediaControl);
  // The renderer lives while the graph holds it; ours is the last reference.
  if (movie->renderer) {
    MovieRenderer* renderer = movie->renderer;
    movie->renderer = nullptr;
    ReleaseInterface(&movie->graph);
    if (movie->frame.pixels == renderer->frameBuffer) movie->frame = GraphImage{};
    FreeTrackedMemory(renderer->frameBuffer);
    renderer->frameBuffer = nullptr;
    renderer->Release();
  }
  ReleaseInterface(&movie->graph);
}

// Closes what ReleaseMovieInterfaces leaves: the temporary copy the graph
// read, once the graph has been let go of.
void ReleaseMovieGraph(MovieRecord* movie) {
  ReleaseMovieInterfaces(movie);
  if (movie->tempFile) DeleteFileW(movie->filePath);
  movie->tempFile = 0;
}

// One call on a movie's graph, run while its caller waits. Given up, the
// call takes over everything the movie holds of its graph (the renderer
// with its frame buffer, which the graph still connects, sizes and draws
// into, and the temporary copy it may still read), so that the caller's
// clean-up, and the movie's end, leave them alone; the call thread lets go
// of them once the call returns, if ever.
class MovieGraphCall : public GraphCall {
 public:
  explicit MovieGraphCall(MovieRecord* movie) : movie_(movie) {}
  ~MovieGraphCall() override { ReleaseMovieGraph(&held_); }
  void GiveUp() override {
    MovieRecord* movie = movie_;
    // The frame views point into the renderer's buffer, which goes with it.
    if (movie->renderer && movie->frame.pixels == movie->renderer->frameBuffer) {
      movie->frame = GraphImage{};
    }
    if (movie->renderer && movie->frameImage.pixels == movie->renderer->frameBuffer) {
      movie->frameImage = GraphImage{};
    }
    held_.graph = movie->graph;
    held_.mediaControl = movie->mediaControl;
    held_.mediaSeeking = movie->mediaSeeking;
    held_.basicAudio = movie->basicAudio;
    held_.renderer = movie->renderer;
    held_.tempFile = movie->tempFile;
    wcscpy(held_.filePath, movie->filePath);
    movie->graph = nullptr;
    movie->mediaControl = nullptr;
    movie->mediaSeeking = nullptr;
    movie->basicAudio = nullptr;
    movie->renderer = nullptr;
    movie->tempFile = 0;
    movie->playing = 0;
    movie->stopped = 1;
  }

 private:
  MovieRecord* movie_;  // not touched once given up: the movie may be freed
  MovieRecord held_ = {};  // what the movie held of its graph, once given up
};

// RenderFile of the movie's path into its graph. Run reads only the graph
// and its own copy of the path.
class RenderFileCall : public MovieGraphCall {
 public:
  explicit RenderFileCall(MovieRecord* movie) : MovieGraphCall(movie), graph_(movie->graph) {
    wcsncpy(path_, movie->filePath, kMoviePathSize - 1);
  }
  HRESULT Run() override { return graph_->RenderFile(path_, nullptr); }

 private:
  IGraphBuilder* graph_;
  wchar_t path_[kMoviePathSize] = {};
};

// One control call on a movie's graph. Run reads only the two interfaces,
// which the movie holds while its caller waits.
class MovieControlCall : public MovieGraphCall {
 public:
  MovieControlCall(MovieRecord* movie, MovieGraphControl control)
      : MovieGraphCall(movie),
        control_(control),
        mediaControl_(movie->mediaControl),
        mediaSeeking_(movie->mediaSeeking) {}
  HRESULT Run() override {
    switch (control_) {
      case MovieGraphControl::kRun:
        return mediaControl_->Run();
      case MovieGraphControl::kPause:
        return mediaControl_->Pause();
      case MovieGraphControl::kStop:
        return mediaControl_->Stop();
      case MovieGraphControl::kRestart: {
        // Stopped first: under Wine the platform's parser, moved while its
        // streams are at their end (a movie with sound), never starts them
        // again, so the movie stays at its end and a later Stop waits for
        // ever for the parser's streaming thread.
        mediaControl_->Stop();
        LONGLONG start = 0;
        mediaSeeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                    AM_SEEKING_NoPositioning);
        return mediaControl_->Run();
      }
    }
    return E_INVALIDARG;
  }

 private:
  MovieGraphControl control_;
  IMediaControl* mediaControl_;
  IMediaSeeking* mediaSeeking_;
};

}  // namespace

HRESULT ControlMovieGraphWithin(MovieRecord* movie, MovieGraphControl control, DWORD limitMs) {
  if (!movie->mediaControl || (control == MovieGraphControl::kRestart && !movie->mediaSeeking)) {
    return E_POINTER;
  }
  auto* call = new (std::nothrow) MovieControlCall(movie, control);
  if (!call) return E_OUTOFMEMORY;
  const HRESULT result = RunGraphCallWithin(call, limitMs);
  if (result == VFW_E_TIMEOUT) {
    AppendLog("ムービーのグラフが制御の呼び出しから戻らないため、ムービーを止めました\n");
  }
  return result;
}

HRESULT RenderMovieFileWithin(MovieRecord* movie, DWORD limitMs) {
  if (!movie->graph) return E_POINTER;
  auto* call = new (std::nothrow) RenderFileCall(movie);
  if (!call) return E_OUTOFMEMORY;
  return RunGraphCallWithin(call, limitMs);
}

int CopyMovieToTempFile(const char* path, wchar_t* widePath) {
  const FileAccessTable* files = GetFileAccessTable();
  const StreamHandle source = files->Open(path, 0, 1, 0);
  if (!source) return -1;
  files->Seek(source, 0, 2);
  int left = files->Tell(source);
  files->Seek(source, 0, 0);
  auto* buffer = static_cast<char*>(TRACKED_ALLOC(kCopyChunk));
  char tempPath[MAX_PATH] = "";
  HANDLE temp = buffer ? static_cast<HANDLE>(OpenNewTempFile(tempPath)) : nullptr;
  if (!temp || left < 0) {
    if (temp) {
      CloseHandle(temp);
      DeleteFileA(tempPath);
    }
    FreeTrackedMemory(buffer);
    files->Close(source);
    return -1;
  }
  // The temporary folder's path comes from the system in its own code page.
  MultiByteToWideChar(932, 0, tempPath, -1, widePath, kMoviePathSize);
  widePath[kMoviePathSize - 1] = L'\0';
  bool complete = true;
  while (left > 0) {
    const int chunk = left < kCopyChunk ? left : kCopyChunk;
    const int read = files->Read(buffer, 1, static_cast<size_t>(chunk), source);
    DWORD written = 0;
    if (read <= 0 || !WriteFile(temp, buffer, static_cast<DWORD>(read), &written, nullptr) ||
        written != static_cast<DWORD>(read)) {
      complete = false;
      break;
    }
    left -= read;
  }
  CloseHandle(temp);
  FreeTrackedMemory(buffer);
  files->Close(source);
  return complete ? 0 : 1;
}

int OpenMovieDirectShow(void*, MovieRecord* movie, const char* path, int* width, int* height,
                        int) {
  return OpenMovieDirectShowWithin(movie, path, width, height, kRenderFileLimitMs);
}

int OpenMovieDirectShowWithin(MovieRecord* movie, const char* path, int* width, int* height,
                              DWORD renderLimitMs) {
  movie->frame = GraphImage{};
  movie->overlayPlacement = MovieOverlayPlacement{};
  char failure[kFailureTextSize] = "";
  auto fail = [&](const char* text) {
    if (text) snprintf(failure, sizeof failure, "%s", text);
    ReleaseMovieGraph(movie);
    AppendLog(failure);
    return -1;
  };
  if (FAILED(D_CoCreateInstance(D_CLSID_FilterGraph, __uuidof(IGraphBuilder),
                                reinterpret_cast<void**>(&movie->graph)))) {
    return fail("CLSID_FilterGraph の作成に失敗しました");
  }
  HRESULT made = S_OK;
  movie->renderer = NewMovieRenderer(nullptr, &made);
  if (!movie->renderer || FAILED(movie->graph->AddFilter(movie->renderer, L"MovieRenderer"))) {
    return fail("Could not add renderer filter to graph!");
  }
  if (FAILED(movie->graph->QueryInterface(D_IID_IBasicAudio,
                                          reinterpret_cast<void**>(&movie->basicAudio)))) {
    return fail("BasicAudio インターフェースの取得に失敗しました");
  }
  if (FAILED(movie->graph->QueryInterface(__uuidof(IMediaControl),
                                          reinterpret_cast<void**>(&movie->mediaControl)))) {
    return fail("IID_IMediaControlインターフェイスの取得に失敗しました");
  }
  if (FAILED(movie->graph->QueryInterface(__uuidof(IMediaSeeking),
                                          reinterpret_cast<void**>(&movie->mediaSeeking)))) {
    return fail("IID_IMediaSeekingインターフェイスの取得に失敗しました");
  }
  const UINT codePage = static_cast<UINT>(GetSystemState().settings.codePage);
  MultiByteToWideChar(codePage, 0, path, -1, movie->filePath, kMoviePathSize);
  movie->filePath[kMoviePathSize - 1] = L'\0';
  const HRESULT rendered = RenderMovieFileWithin(movie, renderLimitMs);
  if (FAILED(rendered)) {
    // The path is cut to fit the text, never past it.
    snprintf(failure, sizeof failure, "ファイル:%.300s が開けませんでした", path);
    // A graph that never finished is not handed the same bytes again.
    if (movie->tempFile || rendered == VFW_E_TIMEOUT) return fail(nullptr);
    const int copied = CopyMovieToTempFile(path, movie->filePath);
    if (copied < 0) return fail(nullptr);
    movie->tempFile = 1;
    if (FAILED(RenderMovieFileWithin(movie, renderLimitMs))) return fail(nullptr);
  }
  movie->duration = 0;
  movie->mediaSeeking->GetDuration(&movie->duration);
  if (movie->duration == 0) movie->duration = kMovieDefaultDuration;
  movie->stopPosition = 0;
  if (FAILED(movie->mediaSeeking->GetStopPosition(&movie->stopPosition))) {
    movie->stopPosition = movie->duration;
  }
  movie->width = movie->renderer->frameWidth;
  movie->height = movie->renderer->frameHeight;
  if (width) *width = movie->width;
  if (height) *height = movie->height;
  return 0;
}

bool TakeDirectShowFrame(MovieRecord* movie) {
  MovieRenderer* renderer = movie->renderer;
  if (!renderer || !InterlockedExchange(&renderer->newFrame, 0) || !renderer->frameBuffer) {
    return false;
  }
  GraphImage& frame = movie->frame;
  SetColorFormatRGB24(&frame.format);
  frame.width = renderer->frameWidth;
  frame.height = renderer->frameHeight;
  frame.pitch = renderer->framePitch;
  frame.pixels = renderer->frameBuffer;
  return true;
}

void CheckDirectShowMovieEnd(MovieRecord* movie) {
  if (!movie->mediaSeeking || !movie->mediaControl) return;
  LONGLONG position = 0;
  if (FAILED(movie->mediaSeeking->GetCurrentPosition(&position))) return;
  if (position < movie->stopPosition) return;
  // The graph's position may run ahead of what has been shown (here it counts
  // from the moment the graph was told to run, while the first frame is due
  // later), so the last frames would be cut: the end has come once the
  // renderer has had the stream's end too.
  if (movie->renderer && !movie->renderer->StreamEnded()) return;
  if (movie->playType & kMovieLoopBit) {
    ControlMovieGraphWithin(movie, MovieGraphControl::kRestart, kGraphControlLimitMs);
  } else {
    movie->playing = 0;
    movie->stopped = 1;
  }
}

void PauseDirectShowMovie(MovieRecord* movie) {
  ControlMovieGraphWithin(movie, MovieGraphControl::kPause, kGraphControlLimitMs);
}

bool RunDirectShowMovie(MovieRecord* movie) {
  ControlMovieGraphWithin(movie, MovieGraphControl::kRun, kGraphControlLimitMs);
  return movie->mediaControl != nullptr;
}

void CloseDirectShowMovie(MovieRecord* movie) {
  CloseDirectShowMovieWithin(movie, kGraphControlLimitMs);
}

void CloseDirectShowMovieWithin(MovieRecord* movie, DWORD stopLimitMs) {
  // A graph whose stop is given up takes the temporary copy along, which it
  // may still be reading, and deletes it once it has let go of it.
  ControlMovieGraphWithin(movie, MovieGraphControl::kStop, stopLimitMs);
  ReleaseMovieGraph(movie);
}
