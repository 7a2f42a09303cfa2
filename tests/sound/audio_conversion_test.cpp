#include "sound/audio_conversion.h"

#include <control.h>
#include <vfwmsgs.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include "sound/dshow_guids.h"
#include "sound/sound_state.h"
#include "support/log_capture.h"
#include "support/movie_fixtures.h"
#include "support/sound_fixtures.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"

namespace {

// Opens a decoder over the image with every opener but DirectShow masked.
int OpenThroughDirectShowOnly(const SoundBytes& image, SoundDecoder* decoder) {
  MemoryStream* memory = OpenMemoryStream(image.data(), static_cast<int>(image.size()));
  const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
  GetSoundSystemState().decoderDisableMask = 0x0F;
  const int result = OpenSoundDecoder(&stream, decoder);
  GetSoundSystemState().decoderDisableMask = 0;
  if (result == 0) CloseSoundDecoder(decoder);
  CloseMemoryStream(memory);
  return result;
}

TEST(AudioConversionTest, FailuresAreLoggedWithTheirTextsAndFreeEverything) {
  SoundSystemScope sound;
  ASSERT_EQ(sound.result(), 0);
  TheoraMovieSpec spec;
  const struct {
    const char* name;
    SoundBytes image;
    const char* text;
  } cases[] = {
      {"nothing DirectShow can parse", SoundBytes(4000, 0), "グラフの構築に失敗しました"},
      {"a movie without sound", MakeTheoraMovie(spec),
       "音声が含まれていないか、オーディオフォーマットの取得に失敗しました。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MemoryTotals before = CurrentMemoryTotals();
    LogCapture log;
    SoundDecoder decoder = {};
    EXPECT_EQ(OpenThroughDirectShowOnly(c.image, &decoder), -1);
    EXPECT_NE(log.Read().find(c.text), std::string::npos) << log.Read();
    EXPECT_EQ(decoder.memory.pcm, nullptr);
    EXPECT_EQ(CurrentMemoryTotals(), before);
  }
}

TEST(AudioConversionTest, AWavDecodesThroughTheGraphToItsOwnSamples) {
  SoundSystemScope sound;
  const SoundBytes pcm = ToneSamples16(22050, 2, 11025, 440);
  const SoundBytes wave = MakePcmWave(2, 22050, 16, pcm);
  MemoryStream* memory = OpenMemoryStream(wave.data(), static_cast<int>(wave.size()));
  const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
  GetSoundSystemState().decoderDisableMask = 0x0F;
  SoundDecoder decoder = {};
  ASSERT_EQ(OpenSoundDecoder(&stream, &decoder), 0);
  GetSoundSystemState().decoderDisableMask = 0;
  EXPECT_EQ(decoder.kind, kDecoderMemoryPcm);
  EXPECT_EQ(decoder.outFormat.blockAlign, 4);
  EXPECT_EQ(decoder.outFormat.avgBytesPerSec, 88200u);
  EXPECT_EQ(decoder.blockBytes, 88200);
  // The buffer started at ten times the file and never had to grow.
  EXPECT_EQ(decoder.memory.capacity, static_cast<int>(wave.size()) * 10);
  ASSERT_EQ(decoder.memory.pcmBytes, static_cast<int>(pcm.size()));
  EXPECT_EQ(memcmp(decoder.memory.pcm, pcm.data(), pcm.size()), 0);
  CloseSoundDecoder(&decoder);
  CloseMemoryStream(memory);
}

// A real sample from the platform's allocator, holding bytes.
class FilledSample {
 public:
  FilledSample(int bytes, uint8_t value) {
    D_CoCreateInstance(D_CLSID_MemoryAllocator, __uuidof(IMemAllocator),
                       reinterpret_cast<void**>(&allocator_));
    if (!allocator_) return;
    ALLOCATOR_PROPERTIES wanted = {1, bytes, 1, 0}, got = {};
    allocator_->SetProperties(&wanted, &got);
    allocator_->Commit();
    allocator_->GetBuffer(&sample_, nullptr, nullptr, 0);
    if (!sample_) return;
    BYTE* data = nullptr;
    sample_->GetPointer(&data);
    memset(data, value, static_cast<size_t>(bytes));
    sample_->SetActualDataLength(bytes);
  }
  ~FilledSample() {
    if (sample_) sample_->Release();
    if (allocator_) {
      allocator_->Decommit();
      allocator_->Release();
    }
  }
  IMediaSample* get() const { return sample_; }

 private:
  IMemAllocator* allocator_ = nullptr;
  IMediaSample* sample_ = nullptr;
};

TEST(AudioConversionTest, GrabbedPcmGrowsInMegabyteSteps) {
  SoundSystemScope sound;
  constexpr int kMegabyte = 0x100000;
  SoundDecoder decoder = {};
  decoder.memory.capacity = 10 * kMegabyte;
  decoder.memory.pcm = static_cast<uint8_t*>(TRACKED_ALLOC(decoder.memory.capacity));
  ASSERT_NE(decoder.memory.pcm, nullptr);
  decoder.memory.pcmBytes = 10 * kMegabyte - 1000;
  memset(decoder.memory.pcm, 0x11, static_cast<size_t>(decoder.memory.pcmBytes));
  FilledSample sample(kMegabyte / 2, 0x22);
  ASSERT_NE(sample.get(), nullptr);
  // 1000 bytes short of 10 MB plus half a megabyte: one step of 1 MB.
  EXPECT_EQ(AppendGrabbedPcm(sample.get(), nullptr, nullptr, &decoder), S_OK);
  EXPECT_EQ(decoder.memory.capacity, 11 * kMegabyte);
  EXPECT_EQ(decoder.memory.pcmBytes, 10 * kMegabyte - 1000 + kMegabyte / 2);
  EXPECT_EQ(decoder.memory.pcm[10 * kMegabyte - 1001], 0x11);
  EXPECT_EQ(decoder.memory.pcm[10 * kMegabyte - 1000], 0x22);
  EXPECT_EQ(decoder.memory.pcm[decoder.memory.pcmBytes - 1], 0x22);
  FreeTrackedMemory(decoder.memory.pcm);
  // With the buffer gone (a growth failed before) nothing more is taken.
  decoder.memory = MemoryPcmState{};
  EXPECT_EQ(AppendGrabbedPcm(sample.get(), nullptr, nullptr, &decoder), S_OK);
  EXPECT_EQ(decoder.memory.pcmBytes, 0);
}

// The platform's filter graph, built as usual, but run by a stand-in: its
// Run starts a streaming thread of the test's own that hands samples to the
// sample grabber until the graph is stopped, and its waits end as the case
// asks. At Stop it notes whether the conversion's PCM block still existed,
// that is, whether the block outlived the streaming that writes into it.
// A graph that stalls hands over 20 samples and then nothing, and a graph
// whose Run is refused streams nothing; neither ends on its own, but after
// kStandInEndsOnItsOwnMs of waits it reports a completed stream, so that a
// wait without a bound comes back with a success the test sees.
// A graph whose Render hangs does not return from Render until the test lets
// it go, or kStandInEndsOnItsOwnMs has passed; it notes when it returned.
enum class GraphEnd {
  kQuitBeforeWaiting,
  kQuitWhileWaiting,
  kErrorAbort,
  kStalls,
  kRunRefused,
  kRenderHangs
};
// Far beyond any bound of the conversion under test plus whatever a busy
// machine adds to it, so that only a wait without its bound lasts this long.
constexpr DWORD kStandInEndsOnItsOwnMs = 30000;
// The most a bounded wait of the conversion may take beyond its bound: room
// for a busy machine, and still far below kStandInEndsOnItsOwnMs.
constexpr DWORD kBusyMachineMarginMs = 10000;

class StandInGraph : public IGraphBuilder, public IMediaControl, public IMediaEvent {
 public:
  StandInGraph(IGraphBuilder* real, GraphEnd end) : real_(real), end_(end) {}
  virtual ~StandInGraph() = default;

  static GraphEnd end;
  static HANDLE renderLetGo;
  static bool pcmLiveAtStop;
  static int delivered;
  static volatile LONG renderReturned;

  STDMETHODIMP QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == __uuidof(IFilterGraph) || id == __uuidof(IGraphBuilder)) {
      *object = static_cast<IGraphBuilder*>(this);
    } else if (id == __uuidof(IMediaControl)) {
      *object = static_cast<IMediaControl*>(this);
    } else if (id == D_IID_IMediaEvent) {
      *object = static_cast<IMediaEvent*>(this);
    } else {
      return real_->QueryInterface(id, object);
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&references_); }
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      StopStreaming();
      real_->Release();
      delete this;
    }
    return left;
  }

  // IFilterGraph and IGraphBuilder: the platform's graph.
  STDMETHODIMP AddFilter(IBaseFilter* f, LPCWSTR name) override { return real_->AddFilter(f, name); }
  STDMETHODIMP RemoveFilter(IBaseFilter* f) override { return real_->RemoveFilter(f); }
  STDMETHODIMP EnumFilters(IEnumFilters** e) override { return real_->EnumFilters(e); }
  STDMETHODIMP FindFilterByName(LPCWSTR name, IBaseFilter** f) override {
    return real_->FindFilterByName(name, f);
  }
  STDMETHODIMP ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* type) override {
    return real_->ConnectDirect(out, in, type);
  }
  STDMETHODIMP Reconnect(IPin* pin) override { return real_->Reconnect(pin); }
  STDMETHODIMP Disconnect(IPin* pin) override { return real_->Disconnect(pin); }
  STDMETHODIMP SetDefaultSyncSource() override { return real_->SetDefaultSyncSource(); }
  STDMETHODIMP Connect(IPin* out, IPin* in) override { return real_->Connect(out, in); }
  STDMETHODIMP Render(IPin* out) override {
    if (end_ != GraphEnd::kRenderHangs) return real_->Render(out);
    WaitForSingleObject(renderLetGo, kStandInEndsOnItsOwnMs);
    InterlockedExchange(&renderReturned, 1);
    return VFW_E_CANNOT_RENDER;
  }
  STDMETHODIMP RenderFile(LPCWSTR file, LPCWSTR list) override {
    return real_->RenderFile(file, list);
  }
  STDMETHODIMP AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** f) override {
    return real_->AddSourceFilter(file, name, f);
  }
  STDMETHODIMP SetLogFile(DWORD_PTR file) override { return real_->SetLogFile(file); }
  STDMETHODIMP Abort() override { return real_->Abort(); }
  STDMETHODIMP ShouldOperationContinue() override { return real_->ShouldOperationContinue(); }

  // IDispatch: not used.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

  // IMediaControl: the stand-in streaming.
  STDMETHODIMP Run() override {
    runAt_ = GetTickCount();
    if (end_ == GraphEnd::kRunRefused) return E_FAIL;
    IBaseFilter* grabber = nullptr;
    if (FAILED(real_->FindFilterByName(L"SampleGrabber", &grabber))) return E_FAIL;
    grabber_ = grabber;
    decoder_ = static_cast<SoundDecoder*>(static_cast<D_CSampleGrabber*>(grabber)->user());
    IPin* input = FindFilterPin(grabber, PINDIR_INPUT);
    if (!input) return E_FAIL;
    input->QueryInterface(__uuidof(IMemInputPin), reinterpret_cast<void**>(&input_));
    input->Release();
    if (!input_ || !sample_.get()) return E_FAIL;
    grabber_->Run(0);
    stop_ = 0;
    thread_ = CreateThread(nullptr, 0, Stream, this, 0, nullptr);
    // Streaming is under way before the conversion goes on.
    while (delivered == 0) Sleep(1);
    return S_OK;
  }
  STDMETHODIMP Pause() override { return S_OK; }
  STDMETHODIMP Stop() override {
    if (thread_) pcmLiveAtStop = decoder_ && decoder_->memory.pcm;
    StopStreaming();
    return S_OK;
  }
  STDMETHODIMP GetState(LONG, OAFilterState* state) override {
    *state = thread_ ? State_Running : State_Stopped;
    return S_OK;
  }
  STDMETHODIMP RenderFile(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP StopWhenReady() override { return Stop(); }

  // IMediaEvent: the wait ends as the case asks once samples have passed.
  STDMETHODIMP GetEventHandle(OAEVENT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetEvent(LONG*, LONG_PTR*, LONG_PTR*, LONG) override { return E_ABORT; }
  STDMETHODIMP WaitForCompletion(LONG timeout, LONG* code) override {
    Sleep(static_cast<DWORD>(timeout) / 10);
    if (end_ == GraphEnd::kStalls || end_ == GraphEnd::kRunRefused) {
      if (GetTickCount() - runAt_ < kStandInEndsOnItsOwnMs) return E_ABORT;
      *code = 1;  // EC_COMPLETE
      return S_OK;
    }
    if (delivered < 20) return E_ABORT;
    if (end_ == GraphEnd::kErrorAbort) {
      *code = 3;  // EC_ERRORABORT
      return S_OK;
    }
    GetSystemState().run.endRequested = 1;
    return E_ABORT;
  }
  STDMETHODIMP CancelDefaultHandling(LONG) override { return S_OK; }
  STDMETHODIMP RestoreDefaultHandling(LONG) override { return S_OK; }
  STDMETHODIMP FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

 private:
  static DWORD WINAPI Stream(void* self) {
    auto* graph = static_cast<StandInGraph*>(self);
    while (!graph->stop_) {
      if (graph->end_ == GraphEnd::kStalls && delivered >= 20) {
        Sleep(1);
        continue;
      }
      graph->input_->Receive(graph->sample_.get());
      InterlockedIncrement(reinterpret_cast<volatile LONG*>(&delivered));
    }
    return 0;
  }
  void StopStreaming() {
    if (thread_) {
      stop_ = 1;
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    if (grabber_) {
      grabber_->Stop();
      grabber_->Release();
      grabber_ = nullptr;
    }
    if (input_) {
      input_->Release();
      input_ = nullptr;
    }
  }

  IGraphBuilder* real_;
  GraphEnd end_;
  LONG references_ = 1;
  IBaseFilter* grabber_ = nullptr;
  IMemInputPin* input_ = nullptr;
  SoundDecoder* decoder_ = nullptr;
  FilledSample sample_{65536, 0x33};
  HANDLE thread_ = nullptr;
  volatile int stop_ = 0;
  DWORD runAt_ = 0;
};

GraphEnd StandInGraph::end = GraphEnd::kErrorAbort;
HANDLE StandInGraph::renderLetGo = CreateEventA(nullptr, TRUE, FALSE, nullptr);
bool StandInGraph::pcmLiveAtStop = false;
int StandInGraph::delivered = 0;
volatile LONG StandInGraph::renderReturned = 0;

HRESULT(WINAPI* platformCreate)(REFCLSID, IUnknown*, DWORD, REFIID, void**) = nullptr;

HRESULT WINAPI CreateWithStandInGraph(REFCLSID classId, IUnknown* outer, DWORD context,
                                      REFIID id, void** object) {
  const HRESULT made = platformCreate(classId, outer, context, id, object);
  if (SUCCEEDED(made) && classId == D_CLSID_FilterGraph) {
    auto* graph = new StandInGraph(static_cast<IGraphBuilder*>(*object), StandInGraph::end);
    *object = static_cast<IGraphBuilder*>(graph);
  }
  return made;
}

// The conversion gives up while the graph streams (the program is closing,
// or the graph reports an error): the PCM block the streaming thread writes
// into is freed only once the graph has stopped, and nothing is left over.
TEST(AudioConversionTest, GivingUpStopsTheGraphBeforeFreeingThePcm) {
  SoundSystemScope sound;
  const SoundBytes wave = MakePcmWave(2, 22050, 16, ToneSamples16(22050, 2, 22050, 440));
  const struct {
    GraphEnd end;
    const char* text;
  } cases[] = {
      {GraphEnd::kQuitBeforeWaiting, "MP3変換の途中でソフトが終了しました"},
      {GraphEnd::kQuitWhileWaiting, "MP3変換の途中でソフトが終了しました"},
      {GraphEnd::kErrorAbort, "MP3変換の途中でエラーが発生しました"},
  };
  auto& create = GetSystemState().dlls.ole32.CoCreateInstance;
  platformCreate = create;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StandInGraph::end = c.end;
    StandInGraph::pcmLiveAtStop = false;
    StandInGraph::delivered = 0;
    GetSystemState().run.endRequested = c.end == GraphEnd::kQuitBeforeWaiting ? 1 : 0;
    const MemoryTotals before = CurrentMemoryTotals();
    LogCapture log;
    create = CreateWithStandInGraph;
    SoundDecoder decoder = {};
    EXPECT_EQ(OpenThroughDirectShowOnly(wave, &decoder), -1);
    create = platformCreate;
    GetSystemState().run.endRequested = 0;
    EXPECT_GT(StandInGraph::delivered, 0);
    EXPECT_TRUE(StandInGraph::pcmLiveAtStop);
    EXPECT_NE(log.Read().find(c.text), std::string::npos) << log.Read();
    EXPECT_EQ(decoder.memory.pcm, nullptr);
    EXPECT_EQ(CurrentMemoryTotals(), before);
  }
}

// A graph that neither ends nor hands over any more PCM is given up once
// the bound has passed without progress, and one whose Run is refused at
// once; both fail the load with the conversion's error text and leave
// nothing behind.
TEST(AudioConversionTest, AGraphThatStallsOrDoesNotRunFailsTheLoad) {
  SoundSystemScope sound;
  const SoundBytes wave = MakePcmWave(2, 22050, 16, ToneSamples16(22050, 2, 22050, 440));
  constexpr DWORD kStallLimitMs = 300;
  auto& create = GetSystemState().dlls.ole32.CoCreateInstance;
  platformCreate = create;
  for (const GraphEnd end : {GraphEnd::kStalls, GraphEnd::kRunRefused}) {
    SCOPED_TRACE(end == GraphEnd::kStalls ? "stalls" : "Run refused");
    StandInGraph::end = end;
    StandInGraph::delivered = 0;
    const MemoryTotals before = CurrentMemoryTotals();
    LogCapture log;
    MemoryStream* memory = OpenMemoryStream(wave.data(), static_cast<int>(wave.size()));
    SoundDecoder decoder = {};
    decoder.stream = MakeSourceStream(GetMemoryStreamOps(), memory);
    create = CreateWithStandInGraph;
    const DWORD start = GetTickCount();
    const int result = OpenDirectShowDecoderWithin(&decoder, kStallLimitMs, kStandInEndsOnItsOwnMs);
    const DWORD took = GetTickCount() - start;
    create = platformCreate;
    CloseMemoryStream(memory);
    EXPECT_EQ(result, -1);
    EXPECT_LT(took, kStallLimitMs + kBusyMachineMarginMs) << "the wait was not bounded";
    EXPECT_EQ(StandInGraph::delivered, end == GraphEnd::kStalls ? 20 : 0);
    EXPECT_NE(log.Read().find("MP3変換の途中でエラーが発生しました"), std::string::npos) << log.Read();
    EXPECT_EQ(decoder.memory.pcm, nullptr);
    EXPECT_EQ(CurrentMemoryTotals(), before);
  }
}

// A graph whose Render of the reader does not return is given up at the
// bound, and the load fails with the conversion's failure line while the
// Render is still blocked. The call's thread keeps the file image it may
// still read until the Render ends, and then frees everything.
TEST(AudioConversionTest, ARenderThatDoesNotReturnIsGivenUpAtTheBound) {
  SoundSystemScope sound;
  const SoundBytes wave = MakePcmWave(2, 22050, 16, ToneSamples16(22050, 2, 22050, 440));
  constexpr DWORD kRenderLimitMs = 300;
  auto& create = GetSystemState().dlls.ole32.CoCreateInstance;
  platformCreate = create;
  StandInGraph::end = GraphEnd::kRenderHangs;
  StandInGraph::renderReturned = 0;
  ResetEvent(StandInGraph::renderLetGo);
  MemoryStream* memory = OpenMemoryStream(wave.data(), static_cast<int>(wave.size()));
  const MemoryTotals before = CurrentMemoryTotals();
  LogCapture log;
  SoundDecoder decoder = {};
  decoder.stream = MakeSourceStream(GetMemoryStreamOps(), memory);
  create = CreateWithStandInGraph;
  const DWORD start = GetTickCount();
  const int result = OpenDirectShowDecoderWithin(&decoder, kStandInEndsOnItsOwnMs, kRenderLimitMs);
  const DWORD took = GetTickCount() - start;
  const bool renderHadReturned = StandInGraph::renderReturned != 0;
  create = platformCreate;
  EXPECT_EQ(result, -1);
  EXPECT_FALSE(renderHadReturned) << "the load waited for the Render (" << took << " ms)";
  EXPECT_GE(took, kRenderLimitMs - 50);
  EXPECT_LT(took, kRenderLimitMs + kBusyMachineMarginMs) << "the Render was not bounded";
  EXPECT_NE(log.Read().find("グラフの構築に失敗しました"), std::string::npos) << log.Read();
  EXPECT_EQ(decoder.memory.pcm, nullptr);
  EXPECT_NE(CurrentMemoryTotals(), before) << "the image stays while the Render may read it";
  SetEvent(StandInGraph::renderLetGo);
  const DWORD released = GetTickCount();
  while (!(CurrentMemoryTotals() == before) && GetTickCount() - released < kStandInEndsOnItsOwnMs) {
    Sleep(10);
  }
  EXPECT_EQ(CurrentMemoryTotals(), before);
  CloseMemoryStream(memory);
}

// The last opener with the conversion's bounds set short.
constexpr DWORD kShortBoundMs = 2000;
int OpenWithShortBounds(SoundDecoder* decoder) {
  return OpenDirectShowDecoderWithin(decoder, kShortBoundMs, kShortBoundMs);
}

// Ogg Vorbis and MP3 files cut at several lengths, through every road: each
// load ends within the bounds with -1 or a sound. (A file cut in its
// headers could leave the platform's graph waiting for ever in Render; an
// Ogg file the Vorbis opener refuses is not handed to the graph at all.)
TEST(AudioConversionTest, CutFilesEndWithinTheBoundOnEveryRoad) {
  SoundSystemScope sound;
  ASSERT_EQ(sound.result(), 0);
  SetSoundDecoderFallbackOpener(OpenWithShortBounds);
  const struct {
    const char* name;
    SoundBytes image;
  } files[] = {
      {"Ogg Vorbis", EncodeOggVorbis(ToneSamples16(22050, 2, 3 * 22050, 440), 22050, 2)},
      {"MP3", ReadMp3Fixture(TEST_SOURCE_DIR)},
  };
  // Both bounds, the decoding of what is left, and room for a busy machine.
  constexpr DWORD kLoadBoundMs = 2 * kShortBoundMs + 4000;
  int sounds = 0, refused = 0;
  for (const auto& file : files) {
    ASSERT_GT(file.image.size(), 8000u);
    for (const size_t cut : {size_t{100}, size_t{400}, size_t{1000}, size_t{4000},
                             file.image.size() / 2}) {
      const SoundBytes image(file.image.begin(), file.image.begin() + static_cast<long>(cut));
      for (const SoundLoadRoad& road : kEverySoundLoadRoad) {
        SCOPED_TRACE(std::string(file.name) + " cut at " + std::to_string(cut) + ", " + road.name);
        const DWORD start = GetTickCount();
        const int handle = LoadSoundByRoad(road, image, "cut.snd");
        const DWORD took = GetTickCount() - start;
        EXPECT_LT(took, kLoadBoundMs);
        if (took >= kShortBoundMs) printf("%s cut at %d, %s: %lu ms\n", file.name, static_cast<int>(cut), road.name, static_cast<unsigned long>(took));
        if (handle == -1) {
          ++refused;
        } else {
          ++sounds;
          EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
        }
      }
    }
  }
  SetSoundDecoderFallbackOpener(OpenDirectShowDecoder);
  // Cut at half, both files still hold sound on every road.
  EXPECT_GE(sounds, 2 * 12);
  printf("cut files: %d sounds, %d refused\n", sounds, refused);
}

}  // namespace
