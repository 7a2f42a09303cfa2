#include <windows.h>
#include <control.h>
#include <strmif.h>
#include <amvideo.h>
#include <mmreg.h>

#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrel.h"
#include "sound/dshow_guids.h"
#include "sound/graph_call.h"
#include "sound/movie_directshow.h"
#include "sound/movie_renderer.h"
#include "support/image_fixtures.h"
#include "support/log_capture.h"
#include "support/movie_fixtures.h"
#include "support/sound_fixtures.h"
#include "support/stand_in_graph.h"
#include "system/tracked_memory.h"

namespace {

// A media sample over a byte block: only what a renderer reads.
class BlockSample : public IMediaSample {
 public:
  explicit BlockSample(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP GetPointer(BYTE** data) override {
    *data = bytes_.data();
    return S_OK;
  }
  STDMETHODIMP_(LONG) GetSize() override { return static_cast<LONG>(bytes_.size()); }
  STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return VFW_E_SAMPLE_TIME_NOT_SET; }
  STDMETHODIMP SetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_NOTIMPL; }
  STDMETHODIMP IsSyncPoint() override { return S_OK; }
  STDMETHODIMP SetSyncPoint(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP IsPreroll() override { return S_FALSE; }
  STDMETHODIMP SetPreroll(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP_(LONG) GetActualDataLength() override { return static_cast<LONG>(bytes_.size()); }
  STDMETHODIMP SetActualDataLength(LONG) override { return E_NOTIMPL; }
  STDMETHODIMP GetMediaType(AM_MEDIA_TYPE**) override { return S_FALSE; }
  STDMETHODIMP SetMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP IsDiscontinuity() override { return S_FALSE; }
  STDMETHODIMP SetDiscontinuity(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }

 private:
  std::vector<uint8_t> bytes_;
};

struct VideoType {
  VIDEOINFOHEADER info = {};
  AM_MEDIA_TYPE type = {};
  VideoType(int width, int height, GUID subtype = D_MEDIASUBTYPE_RGB24,
            GUID format = D_FORMAT_VideoInfo) {
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 24;
    type.majortype = D_MEDIATYPE_Video;
    type.subtype = subtype;
    type.formattype = format;
    type.cbFormat = sizeof info;
    type.pbFormat = reinterpret_cast<BYTE*>(&info);
  }
};

// Rows numbered in their first byte, as a bottom-up or top-down DIB holds them.
std::vector<uint8_t> NumberedRows(int pitch, int height) {
  std::vector<uint8_t> bytes(static_cast<size_t>(pitch) * height, 0xEE);
  for (int row = 0; row < height; ++row) bytes[static_cast<size_t>(row) * pitch] = static_cast<uint8_t>(row);
  return bytes;
}

TEST(MovieRendererTest, AcceptsOnlyVideoInfoRgb24) {
  MovieRenderer* renderer = NewMovieRenderer(nullptr, nullptr);
  ASSERT_NE(renderer, nullptr);
  WAVEFORMATEX wave = {};
  AM_MEDIA_TYPE audio = {D_MEDIATYPE_Audio, D_MEDIASUBTYPE_PCM, TRUE, FALSE, 4, D_FORMAT_WaveFormatEx,
                         nullptr, sizeof wave, reinterpret_cast<BYTE*>(&wave)};
  VideoType rgb24(16, 16);
  VideoType rgb32(16, 16, D_MEDIASUBTYPE_RGB32);
  VideoType shortFormat(16, 16);
  shortFormat.type.cbFormat = 8;
  EXPECT_EQ(renderer->CheckMediaType(nullptr), E_POINTER);
  EXPECT_EQ(renderer->CheckMediaType(&audio), E_INVALIDARG);
  EXPECT_EQ(renderer->CheckMediaType(&rgb32.type), E_FAIL);
  EXPECT_EQ(renderer->CheckMediaType(&shortFormat.type), E_INVALIDARG);
  EXPECT_EQ(renderer->CheckMediaType(&rgb24.type), S_OK);
  renderer->Release();
}

TEST(MovieRendererTest, KeepsFramesTopDownWithWordAlignedRows) {
  const struct {
    int width;
    int height;
    int pitch;
    bool bottomUp;
  } cases[] = {{320, 240, 960, true}, {321, 5, 964, true}, {321, -5, 964, false}, {1, 3, 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    HRESULT made = E_FAIL;
    MovieRenderer* renderer = NewMovieRenderer(nullptr, &made);
    ASSERT_EQ(made, S_OK);
    VideoType type(c.width, c.height);
    ASSERT_EQ(renderer->SetMediaType(&type.type), S_OK);
    const int rows = c.height < 0 ? -c.height : c.height;
    EXPECT_EQ(renderer->framePitch, c.pitch);
    EXPECT_EQ(renderer->frameHeight, rows);
    EXPECT_EQ(renderer->bottomUp, c.bottomUp ? 1 : 0);
    EXPECT_EQ(renderer->newFrame, 0);
    BlockSample sample(NumberedRows(c.pitch, rows));
    EXPECT_EQ(renderer->DoRenderSample(&sample), S_OK);
    EXPECT_EQ(renderer->newFrame, 1);
    for (int row = 0; row < rows; ++row) {
      const int from = c.bottomUp ? rows - 1 - row : row;
      EXPECT_EQ(renderer->frameBuffer[static_cast<size_t>(row) * c.pitch], from);
    }
    FreeTrackedMemory(renderer->frameBuffer);
    renderer->Release();
  }
}

TEST(MovieRendererTest, ShortSamplesAndBadSizesDoNotOverrun) {
  MovieRenderer* renderer = NewMovieRenderer(nullptr, nullptr);
  EXPECT_EQ(renderer->DoRenderSample(nullptr), E_POINTER);
  BlockSample before(NumberedRows(12, 4));
  EXPECT_EQ(renderer->DoRenderSample(&before), S_OK);  // no buffer yet: nothing copied
  EXPECT_EQ(renderer->newFrame, 0);
  for (const int width : {0, -4, 20000}) {
    VideoType bad(width, 4);
    EXPECT_EQ(renderer->SetMediaType(&bad.type), E_FAIL) << width;
  }
  VideoType type(4, 4);
  ASSERT_EQ(renderer->SetMediaType(&type.type), S_OK);
  BlockSample shortSample(NumberedRows(12, 2));  // two rows of four
  EXPECT_EQ(renderer->DoRenderSample(&shortSample), S_OK);
  EXPECT_EQ(renderer->frameBuffer[3 * 12], 0);  // bottom-up: the first row is the last
  EXPECT_EQ(renderer->frameBuffer[2 * 12], 1);
  FreeTrackedMemory(renderer->frameBuffer);
  renderer->Release();
}

// A renderer whose input is connected for 4 x 4 frames to a pin of a second
// renderer (only something to be connected to); it owns both renderers and
// the input's sample interface.
class ConnectedRenderer {
 public:
  explicit ConnectedRenderer(MovieRenderer* renderer)
      : renderer_(renderer), upstream_(NewMovieRenderer(nullptr, nullptr)) {}
  ~ConnectedRenderer() {
    if (renderer_) renderer_->Stop();
    if (memInput_) memInput_->Release();
    if (renderer_) {
      FreeTrackedMemory(renderer_->frameBuffer);
      renderer_->Release();
    }
    if (upstream_) upstream_->Release();
  }
  ConnectedRenderer(const ConnectedRenderer&) = delete;
  ConnectedRenderer& operator=(const ConnectedRenderer&) = delete;

  // Whether the connection was made and the sample interface found (with
  // COM bound first).
  bool Connect() {
    if (!renderer_ || !upstream_) return false;
    VideoType type(4, 4);
    return Input()->ReceiveConnection(upstream_->GetPin(0), &type.type) == S_OK &&
           Input()->QueryInterface(__uuidof(IMemInputPin), reinterpret_cast<void**>(&memInput_)) ==
               S_OK;
  }
  IPin* Input() const { return renderer_->GetPin(0); }
  IMemInputPin* MemInput() const { return memInput_; }

 private:
  MovieRenderer* renderer_;
  MovieRenderer* upstream_;
  IMemInputPin* memInput_ = nullptr;
};

// A sample that begins a flush on the renderer's input, on the renderer's own
// thread, while the renderer reads its data: after the renderer has taken it
// in and looked for a flush, before it looks again to mark itself as holding it.
class SampleFlushedWhileDrawn : public BlockSample {
 public:
  SampleFlushedWhileDrawn(std::vector<uint8_t> bytes, IPin* input, bool flush)
      : BlockSample(std::move(bytes)), input_(input), flush_(flush) {}
  STDMETHODIMP GetPointer(BYTE** data) override {
    if (flush_) input_->BeginFlush();
    return BlockSample::GetPointer(data);
  }

 private:
  IPin* input_;
  bool flush_;
};

// A renderer's pause finishes only on a sample it still holds: one that a
// flush discards while it is drawn, paused or running, leaves the pause
// unfinished; one that is not flushed finishes it.
TEST(MovieRendererTest, ASampleFlushedWhileDrawnDoesNotFinishThePause) {
  const struct {
    const char* name;
    bool running;
    bool flushed;
    HRESULT received;
    HRESULT paused;  // what Pause answers afterwards
    HRESULT state;   // and GetState at once
  } cases[] = {
      {"paused, flushed while drawn", false, true, S_FALSE, S_FALSE, VFW_S_STATE_INTERMEDIATE},
      {"running, flushed while drawn", true, true, S_FALSE, S_FALSE, VFW_S_STATE_INTERMEDIATE},
      {"running, not flushed", true, false, S_OK, S_OK, S_OK},
  };
  BindComForSound();  // a pin keeps its media type in COM's task memory
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieRenderer* renderer = NewMovieRenderer(nullptr, nullptr);
    ConnectedRenderer connected(renderer);
    ASSERT_TRUE(connected.Connect());
    IPin* input = connected.Input();
    if (c.running) {
      ASSERT_EQ(renderer->Run(0), S_OK);  // no clock: every sample is due at once
    } else {
      ASSERT_EQ(renderer->Pause(), S_FALSE);  // nothing held yet
    }
    SampleFlushedWhileDrawn sample(NumberedRows(12, 4), input, c.flushed);
    EXPECT_EQ(connected.MemInput()->Receive(&sample), c.received);
    EXPECT_EQ(renderer->newFrame, 1) << "the sample was not drawn";
    if (c.flushed) input->EndFlush();
    EXPECT_EQ(renderer->Pause(), c.paused);
    FILTER_STATE state = State_Stopped;
    EXPECT_EQ(renderer->GetState(0, &state), c.state);
    EXPECT_EQ(state, State_Paused);
  }
}

// A bound for waits that end at once unless something hangs.
constexpr DWORD kHangMs = 30000;
// How long the holding mark waits for another thread's flush to end. The
// renderer's lock keeps that flush out until the mark is set, so with the
// lock in place the wait always runs out and decides nothing; without it, a
// flush that nothing holds up ends well within this even on a busy machine.
constexpr DWORD kFlushChanceMs = 1000;

// A thread of the test's own that begins a flush on a pin.
class FlushThread {
 public:
  FlushThread() = default;
  ~FlushThread() {
    if (thread_) {
      WaitForSingleObject(thread_, kHangMs);
      CloseHandle(thread_);
    }
    CloseHandle(started_);
  }
  FlushThread(const FlushThread&) = delete;
  FlushThread& operator=(const FlushThread&) = delete;

  // Starts the thread and returns once it is about to begin the flush.
  void Start(IPin* pin) {
    pin_ = pin;
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    if (thread_) WaitForSingleObject(started_, kHangMs);
  }
  // Whether a flush was begun and has ended, waiting up to timeoutMs for it.
  bool Ended(DWORD timeoutMs) const {
    return thread_ && WaitForSingleObject(thread_, timeoutMs) == WAIT_OBJECT_0;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* thread = static_cast<FlushThread*>(self);
    SetEvent(thread->started_);
    thread->pin_->BeginFlush();
    return 0;
  }
  IPin* pin_ = nullptr;
  HANDLE started_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread_ = nullptr;
};

// A frame renderer that, when asked, has another thread begin a flush on its
// input the first time it sets its holding mark (after it has looked for a
// flush) and gives that flush the chance to end before the mark is set.
class RendererFlushedAtTheMark : public MovieRenderer {
 public:
  void FlushAtTheMark() { flushAtTheMark_ = true; }
  // Whether the flush was begun and has ended.
  bool FlushEnded() const { return flush_.Ended(kHangMs); }

 protected:
  void SetHolding() override {
    if (flushAtTheMark_) {
      flushAtTheMark_ = false;
      flush_.Start(GetPin(0));
      flush_.Ended(kFlushChanceMs);
    }
    MovieRenderer::SetHolding();
  }

 private:
  bool flushAtTheMark_ = false;
  FlushThread flush_;
};

enum class Arrival { kSample, kStreamEnd };

// A flush that begins on another thread after the renderer has looked for
// one, but before it marks itself as holding a sample or the stream's end,
// discards what it would hold: the pause stays unfinished and the stream has
// not ended. Without a flush the mark finishes the pause.
TEST(MovieRendererTest, AFlushFromAnotherThreadBeforeTheMarkDoesNotFinishThePause) {
  const struct {
    const char* name;
    Arrival arrival;
    bool running;
    bool flushed;
    HRESULT delivered;  // what Receive or EndOfStream answers
    HRESULT paused;     // what Pause answers afterwards
    HRESULT state;      // and GetState at once
    bool ended;         // and StreamEnded
  } cases[] = {
      // Paused, the sample is held until a flush or a stop lets it go.
      {"sample, paused, flushed", Arrival::kSample, false, true, S_FALSE, S_FALSE,
       VFW_S_STATE_INTERMEDIATE, false},
      // Running, the sample was taken before the flush came.
      {"sample, running, flushed", Arrival::kSample, true, true, S_OK, S_FALSE,
       VFW_S_STATE_INTERMEDIATE, false},
      {"sample, running, not flushed", Arrival::kSample, true, false, S_OK, S_OK, S_OK, false},
      {"end, paused, flushed", Arrival::kStreamEnd, false, true, S_OK, S_FALSE,
       VFW_S_STATE_INTERMEDIATE, false},
      {"end, running, flushed", Arrival::kStreamEnd, true, true, S_OK, S_FALSE,
       VFW_S_STATE_INTERMEDIATE, false},
      {"end, paused, not flushed", Arrival::kStreamEnd, false, false, S_OK, S_OK, S_OK, true},
      {"end, running, not flushed", Arrival::kStreamEnd, true, false, S_OK, S_OK, S_OK, true},
  };
  BindComForSound();  // a pin keeps its media type in COM's task memory
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* renderer = new RendererFlushedAtTheMark();
    ConnectedRenderer connected(renderer);
    ASSERT_TRUE(connected.Connect());
    IPin* input = connected.Input();
    if (c.running) {
      ASSERT_EQ(renderer->Run(0), S_OK);  // no clock: every sample is due at once
    } else {
      ASSERT_EQ(renderer->Pause(), S_FALSE);  // nothing held yet
    }
    if (c.flushed) renderer->FlushAtTheMark();
    BlockSample sample(NumberedRows(12, 4));
    const HRESULT delivered = c.arrival == Arrival::kSample
                                  ? connected.MemInput()->Receive(&sample)
                                  : input->EndOfStream();
    EXPECT_EQ(delivered, c.delivered);
    if (c.flushed) {
      ASSERT_TRUE(renderer->FlushEnded()) << "the flush never began or never ended";
      input->EndFlush();
    }
    EXPECT_EQ(renderer->Pause(), c.paused);
    FILTER_STATE state = State_Stopped;
    EXPECT_EQ(renderer->GetState(0, &state), c.state);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(renderer->StreamEnded(), c.ended);
  }
}

// Waits bounded only so that a broken call cannot hang the run; none is
// expected to run out.
constexpr DWORD kStuckMs = 30000;

// A movie that holds the stand-in as its graph, as a load leaves it.
MovieRecord MovieOnGraph(StandInGraph* graph, const wchar_t* path) {
  MovieRecord movie = {};
  graph->AddRef();
  movie.graph = graph;
  wcscpy(movie.filePath, path);
  return movie;
}

TEST(MovieDirectShowTest, RenderFileGivesTheGraphsAnswerAndLeavesTheMovieItsGraph) {
  for (const HRESULT answer : {S_OK, static_cast<HRESULT>(VFW_E_CANNOT_RENDER)}) {
    SCOPED_TRACE(answer);
    StandInGraphPlan plan;
    plan.renders = {{answer, false}};
    StandInGraph graph(plan);
    MovieRecord movie = MovieOnGraph(&graph, L"movie.avi");
    EXPECT_EQ(RenderMovieFileWithin(&movie, 5000), answer);
    EXPECT_STREQ(graph.RenderedPath(), L"movie.avi");
    EXPECT_EQ(movie.graph, &graph);
    EXPECT_EQ(graph.References(), 1);
    movie.graph->Release();
  }
  MovieRecord none = {};
  EXPECT_EQ(RenderMovieFileWithin(&none, 5000), E_POINTER);
}

// A graph that never finishes rendering is given up at the time limit; the
// call holds the graph until it ends, then lets go.
TEST(MovieDirectShowTest, RenderFileThatNeverEndsIsGivenUpAtTheLimit) {
  StandInGraphPlan plan;
  plan.renders = {{S_OK, true}};
  StandInGraph graph(plan);
  MovieRecord movie = MovieOnGraph(&graph, L"cut.avi");
  const DWORD start = GetTickCount();
  EXPECT_EQ(RenderMovieFileWithin(&movie, 300), static_cast<HRESULT>(VFW_E_TIMEOUT));
  const DWORD waited = GetTickCount() - start;
  EXPECT_GE(waited, 250u);
  EXPECT_LT(waited, 300u + 10000u);
  EXPECT_EQ(movie.graph, nullptr);
  EXPECT_EQ(graph.References(), 1);
  graph.LetGo();
  ASSERT_TRUE(AwaitGraphCallThreads(kStuckMs));
  EXPECT_EQ(graph.References(), 0);
}

// A load whose RenderFile is given up fails, but the graph may still connect
// the renderer (which then makes its frame buffer) and read the temporary
// copy: the failed load leaves both to the call, which lets go of them once
// RenderFile returns, so that nothing is freed under the graph and nothing
// is left behind.
TEST(MovieDirectShowTest, ALoadGivenUpLeavesTheRendererAndTheCopyToItsRenderFile) {
  const struct {
    const char* name;
    std::vector<StandInRender> renders;
    bool copied;
  } cases[] = {
      {"the file's RenderFile held", {{S_OK, true}}, false},
      {"the file refused, the copy's RenderFile held",
       {{static_cast<HRESULT>(VFW_E_CANNOT_RENDER), false}, {S_OK, true}},
       true},
  };
  BindComForSound();
  ASSERT_TRUE(WriteMovieFile("held.avi", PatternBytes(1000, 5)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    StandInGraphPlan plan;
    plan.renders = c.renders;
    StandInGraph graph(plan);
    StandInGraphRegistration registration(&graph);
    ASSERT_TRUE(registration.Registered());
    const TrackedTotals before = TrackedTotals::Now();
    MovieRecord movie = {};
    int width = -1;
    int height = -1;
    EXPECT_EQ(OpenMovieDirectShowWithin(&movie, "held.avi", &width, &height, 300), -1);
    EXPECT_EQ(graph.RenderCalls(), c.copied ? 2 : 1);
    EXPECT_NE(log.Read().find("held.avi が開けませんでした"), std::string::npos) << log.Read();
    EXPECT_EQ(movie.graph, nullptr);
    EXPECT_EQ(movie.renderer, nullptr);
    EXPECT_EQ(movie.mediaControl, nullptr);
    EXPECT_EQ(movie.tempFile, 0);
    const std::wstring held = graph.RenderedPath();
    EXPECT_NE(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the file was deleted under the RenderFile that reads it";
    EXPECT_GT(graph.References(), 0) << "the graph was let go of under its RenderFile";

    graph.LetGo();
    ASSERT_TRUE(AwaitGraphCallThreads(kStuckMs));
    EXPECT_EQ(graph.Connected(), S_OK) << "the renderer could not be connected late";
    EXPECT_EQ(graph.References(), 0);
    const TrackedTotals after = TrackedTotals::Now();
    EXPECT_EQ(after.blocks, before.blocks) << "the late frame buffer was never freed";
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(GetFileAttributesW(held.c_str()) != INVALID_FILE_ATTRIBUTES, !c.copied)
        << "the temporary copy is deleted once its RenderFile is over, the movie's own file kept";
  }
  DeleteFileA("held.avi");
}

// A graph's control that answers at once, or whose calls wait until it is
// let go (at most 30 s, so that a caller that waits for it fails instead of
// hanging), and that counts its references and its calls.
class StandInControl : public IMediaControl {
 public:
  StandInControl(HRESULT answer, bool waits)
      : answer_(answer), letGo_(CreateEventA(nullptr, TRUE, waits ? FALSE : TRUE, nullptr)) {}
  ~StandInControl() { CloseHandle(letGo_); }
  void LetGo() { SetEvent(letGo_); }
  LONG References() const { return references_; }
  int Calls() const { return calls_; }

  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&references_); }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Run() override { return Answer(); }
  STDMETHODIMP Pause() override { return Answer(); }
  STDMETHODIMP Stop() override { return Answer(); }
  STDMETHODIMP GetState(LONG, OAFilterState*) override { return E_NOTIMPL; }
  STDMETHODIMP RenderFile(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP StopWhenReady() override { return E_NOTIMPL; }

 private:
  HRESULT Answer() {
    InterlockedIncrement(&calls_);
    WaitForSingleObject(letGo_, 30000);
    return answer_;
  }
  HRESULT answer_;
  HANDLE letGo_;
  LONG references_ = 1;
  LONG calls_ = 0;
};

// A run, pause or stop that returns in time gives the graph's answer and
// leaves the movie all it holds.
TEST(MovieDirectShowTest, AControlCallThatReturnsInTimeGivesTheGraphsAnswer) {
  for (const MovieGraphControl control :
       {MovieGraphControl::kRun, MovieGraphControl::kPause, MovieGraphControl::kStop}) {
    SCOPED_TRACE(static_cast<int>(control));
    StandInControl graph(S_FALSE, false);
    MovieRecord movie = {};
    movie.mediaControl = &graph;
    movie.playing = 1;
    EXPECT_EQ(ControlMovieGraphWithin(&movie, control, 5000), S_FALSE);
    EXPECT_EQ(graph.Calls(), 1);
    EXPECT_EQ(movie.mediaControl, &graph);
    EXPECT_EQ(movie.playing, 1);
    EXPECT_EQ(graph.References(), 1);
  }
  MovieRecord none = {};
  EXPECT_EQ(ControlMovieGraphWithin(&none, MovieGraphControl::kStop, 5000), E_POINTER);
}

// Closing a movie whose graph never finishes stopping: the stop is given up
// at the limit, the movie is left with nothing of its graph, and the call's
// thread keeps the graph, the renderer's frame buffer and the temporary
// copy, which the graph may still use, until the stop ends; then it lets go
// of all of them.
TEST(MovieDirectShowTest, AStopThatNeverReturnsIsGivenUpAndItsGraphLetGoOfWhenItEnds) {
  LogCapture log;
  StandInControl graph(S_OK, true);
  HRESULT made = E_FAIL;
  MovieRenderer* renderer = NewMovieRenderer(nullptr, &made);
  ASSERT_EQ(made, S_OK);
  VideoType type(16, 16);
  ASSERT_EQ(renderer->SetMediaType(&type.type), S_OK);
  renderer->AddRef();  // the test's own, to look at the renderer afterwards
  ASSERT_TRUE(WriteMovieFile("stuck copy.avi", PatternBytes(1000, 3)));
  MovieRecord movie = {};
  movie.mediaControl = &graph;
  movie.renderer = renderer;
  movie.tempFile = 1;
  wcscpy(movie.filePath, L"stuck copy.avi");
  movie.frame.pixels = renderer->frameBuffer;
  movie.frameImage = movie.frame;
  movie.playing = 1;

  const DWORD start = GetTickCount();
  CloseDirectShowMovieWithin(&movie, 300);
  const DWORD waited = GetTickCount() - start;
  // The limit plus a margin a busy machine cannot use up, still well short of
  // the stand-in's own 30 s.
  EXPECT_GE(waited, 250u);
  EXPECT_LT(waited, 300u + 10000u);
  EXPECT_EQ(movie.mediaControl, nullptr);
  EXPECT_EQ(movie.renderer, nullptr);
  EXPECT_EQ(movie.frame.pixels, nullptr);
  EXPECT_EQ(movie.frameImage.pixels, nullptr);
  EXPECT_EQ(movie.tempFile, 0);
  EXPECT_EQ(movie.playing, 0);
  EXPECT_EQ(movie.stopped, 1);
  EXPECT_NE(log.Read().find("ムービーのグラフが制御の呼び出しから戻らない"), std::string::npos)
      << log.Read();
  // Still held by the stop that runs on.
  EXPECT_EQ(graph.References(), 1);
  EXPECT_NE(renderer->frameBuffer, nullptr);
  EXPECT_NE(GetFileAttributesA("stuck copy.avi"), INVALID_FILE_ATTRIBUTES);

  graph.LetGo();
  bool deleted = false;
  for (int i = 0; i < 500 && !deleted; ++i) {
    deleted = GetFileAttributesA("stuck copy.avi") == INVALID_FILE_ATTRIBUTES;
    if (!deleted) Sleep(10);
  }
  EXPECT_TRUE(deleted) << "the temporary copy was not deleted once the stop ended";
  EXPECT_EQ(graph.References(), 0);
  EXPECT_EQ(renderer->frameBuffer, nullptr);
  EXPECT_EQ(renderer->Release(), 0u);
}

TEST(MovieDirectShowTest, CopiesAFileWholeIntoATemporaryFile) {
  const std::vector<uint8_t> bytes = PatternBytes(5 << 19, 7);  // 2.5 MB
  ASSERT_TRUE(WriteMovieFile("big.bin", bytes));
  wchar_t copyPath[kMoviePathSize] = L"";
  ASSERT_EQ(CopyMovieToTempFile("big.bin", copyPath), 0);
  FILE* copy = _wfopen(copyPath, L"rb");
  ASSERT_NE(copy, nullptr);
  std::vector<uint8_t> copied(bytes.size() + 16);
  const size_t read = fread(copied.data(), 1, copied.size(), copy);
  fclose(copy);
  EXPECT_EQ(read, bytes.size());
  copied.resize(read);
  EXPECT_TRUE(copied == bytes);
  const wchar_t* name = wcsrchr(copyPath, L'\\');
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(wcsncmp(name + 1, L"tmp", 3), 0);
  EXPECT_TRUE(DeleteFileW(copyPath));
  DeleteFileA("big.bin");
  EXPECT_EQ(CopyMovieToTempFile("no such file.bin", copyPath), -1);
}

}  // namespace
