/*
 * Converts a whole compressed audio file into PCM held in memory by running it through a
 * DirectShow filter graph. The file is read whole, wrapped in a memory stream, and served to the
 * graph's parser by a memory reader whose pin answers IAsyncReader requests at once. After the
 * graph renders that pin, the renderer it chose is replaced by a null renderer, and the sample
 * grabber is put on the audio chain ahead of it. Each sample passing the grabber goes to
 * AppendGrabbedPcm, which appends it to the decoder's growing PCM buffer. The open call runs the
 * graph with no clock and polls for completion while watching for progress; every graph object
 * lives in one Conversion and is freed when that Conversion is destroyed.
 */
#include "sound/audio_conversion.h"

#include <control.h>
#include <mmreg.h>

#include <string.h>

#include <new>

#include "Ombrel.h"
#include "sound/decoder_kinds.h"
#include "sound/dshow_guids.h"
#include "sound/graph_call.h"
#include "sound/sound_platform.h"
#include "system/source_stream.h"
#include "system/tracked_memory.h"

namespace {

// Identifiers the library's own filters report for themselves.
constexpr GUID D_CLSID_MemReader = {
    0x5b2f3a10, 0x6c41, 0x4e0b, {0x9a, 0x57, 0x31, 0x0d, 0x8e, 0x62, 0xa4, 0x11}};
constexpr GUID D_CLSID_SampleGrabberSelf = {
    0x5b2f3a11, 0x6c41, 0x4e0b, {0x9a, 0x57, 0x31, 0x0d, 0x8e, 0x62, 0xa4, 0x11}};

// Fill divides sample times by this to get byte offsets, so the reader's media time runs at one
// byte per 10^7 units: a start of 20480000000 names byte 2048.
constexpr LONGLONG kUnitsPerSecond = 10000000;  // REFERENCE_TIME per second
// AppendGrabbedPcm grows the PCM buffer by this many bytes per step, repeating until the new
// sample fits.
constexpr int kPcmGrowth = 0x100000;
// The first PCM buffer is the file's size times this: a 300000-byte file starts with 3000000
// bytes, and growth covers anything beyond.
constexpr int kCapacityFactor = 10;
// Milliseconds per WaitForCompletion call; progress and the message pass are checked between
// calls.
constexpr DWORD kWaitStep = 100;
// A graph that has handed over no PCM for this long and not ended is given
// up, as a movie's RenderFile is: under Wine, on a busy machine, a parser and
// the graph can wait for each other for ever. A whole conversion takes well
// under a second here.
constexpr DWORD kConversionStallLimitMs = 20000;
// The graph's Render of the reader's pin is given up after as long as a
// movie's RenderFile, for the same reason.
constexpr DWORD kConversionRenderLimitMs = 20000;
constexpr long kComplete = 1;  // EC_COMPLETE

}  // namespace

// ---------------------------------------------------------------------------
// Memory stream

D_CMemStream* NewMemStream(const void* data, LONGLONG length, int kilobytesPerSecond) {
  // A zero length is accepted; every read of such a stream then returns 0.
  if (!data || length < 0) return nullptr;
  auto* stream = new (std::nothrow) D_CMemStream;
  if (!stream) return nullptr;
  stream->data = static_cast<const uint8_t*>(data);
  stream->length = length;
  stream->kilobytesPerSecond = kilobytesPerSecond;
  return stream;
}

// Only the stream record is deleted; the bytes it points at belong to whoever passed them in.
void FreeMemStream(D_CMemStream* stream) { delete stream; }

LONG ReadMemStream(D_CMemStream* stream, LONGLONG position, LONG bytes, BYTE* out) {
  // A negative position, a non-positive size or a position at or past the end reads nothing;
  // otherwise the count is cut to what is left.
  if (position < 0 || bytes <= 0 || position >= stream->length) return 0;
  const LONGLONG left = stream->length - position;
  const LONG n = left < bytes ? static_cast<LONG>(left) : bytes;
  memcpy(out, stream->data + position, static_cast<size_t>(n));
  if (stream->kilobytesPerSecond > 0) {
    // With a positive rate, each read sleeps as long as the bytes would take at that rate: 10240
    // bytes at 40 KB/s sleep 10240*1000/40960 = 250 ms. The open call passes -1, so it never
    // sleeps.
    SleepSoundThread(static_cast<int>(LONGLONG{n} * 1000 / (LONGLONG{stream->kilobytesPerSecond} * 1024)));
  }
  return n;
}

// ---------------------------------------------------------------------------
// Memory reader: its pin is read by the parser through IAsyncReader. Every
// request is served at once and queued for WaitForNext.

class D_CMemReaderPin : public D_CBasePin, public IAsyncReader {
 public:
  explicit D_CMemReaderPin(D_CMemReader* reader)
      : D_CBasePin(reader, L"Output", PINDIR_OUTPUT), reader_(reader) {
    InitializeCriticalSection(&queueLock_);
    // A manual-reset event, set while samples are queued or a flush is on. Ready() reports whether
    // it was made, and the reader's constructor treats a missing event as out of memory.
    ready_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~D_CMemReaderPin() override {
    // Samples that were requested but never collected by WaitForNext still hold the queue's
    // reference.
    for (int i = 0; i < count_; ++i) queue_[i].sample->Release();
    if (ready_) CloseHandle(ready_);
    DeleteCriticalSection(&queueLock_);
  }
  bool Ready() const { return ready_ != nullptr; }

  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
    // Only the major type is compared, so any subtype of the offered major type is accepted.
    return type->majortype == reader_->OfferedType().majortype ? S_OK : S_FALSE;
  }
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* type) override {
    if (index != 0) return VFW_S_NO_MORE_ITEMS;
    return D_CopyMediaType(type, &reader_->OfferedType());
  }

  STDMETHODIMP QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id == __uuidof(IAsyncReader)) {
      *object = static_cast<IAsyncReader*>(this);
      AddRef();
      return S_OK;
    }
    return D_CBasePin::QueryInterface(id, object);
  }
  STDMETHODIMP_(ULONG) AddRef() override { return D_CBasePin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return D_CBasePin::Release(); }

  STDMETHODIMP RequestAllocator(IMemAllocator* preferred, ALLOCATOR_PROPERTIES* properties,
                                IMemAllocator** actual) override {
    if (!properties || !actual) return E_POINTER;
    *actual = nullptr;
    // The caller's properties are used as given, except that an alignment below 1 is raised to 1.
    // The preferred allocator is taken if it accepts them; otherwise a new memory allocator is
    // made, and the creation's reference goes to the caller.
    ALLOCATOR_PROPERTIES wanted = *properties;
    if (wanted.cbAlign < 1) wanted.cbAlign = 1;
    ALLOCATOR_PROPERTIES got = {};
    if (preferred && SUCCEEDED(preferred->SetProperties(&wanted, &got))) {
      preferred->AddRef();
      *actual = preferred;
      return S_OK;
    }
    IMemAllocator* allocator = nullptr;
    const HRESULT made = D_CoCreateInstance(D_CLSID_MemoryAllocator, __uuidof(IMemAllocator),
                                            reinterpret_cast<void**>(&allocator));
    if (FAILED(made)) return made;
    const HRESULT set = allocator->SetProperties(&wanted, &got);
    if (FAILED(set)) {
      allocator->Release();
      return set;
    }
    *actual = allocator;
    return S_OK;
  }

  STDMETHODIMP Request(IMediaSample* sample, DWORD_PTR user) override {
    if (!sample) return E_POINTER;
    // The sample is filled at once, under the lock, and queued with a reference of its own. A
    // flush rejects it, a full queue of 64 fails, and a failed Fill queues nothing.
    EnterCriticalSection(&queueLock_);
    HRESULT result = S_OK;
    if (flushing_) {
      result = VFW_E_WRONG_STATE;
    } else if (count_ == kQueueSize) {
      result = E_FAIL;
    } else {
      result = Fill(sample);
      if (SUCCEEDED(result)) {
        sample->AddRef();
        queue_[count_++] = {sample, user};
        SetEvent(ready_);
      }
    }
    LeaveCriticalSection(&queueLock_);
    return result;
  }

  STDMETHODIMP WaitForNext(DWORD timeout, IMediaSample** sample, DWORD_PTR* user) override {
    if (!sample || !user) return E_POINTER;
    *sample = nullptr;
    *user = 0;
    for (;;) {
      EnterCriticalSection(&queueLock_);
      if (count_ > 0) {
        *sample = queue_[0].sample;  // the queue's reference goes to the caller
        *user = queue_[0].user;
        // The oldest request is handed out first. The event is reset only when the queue empties
        // outside a flush, so a flush keeps waking waiters.
        memmove(&queue_[0], &queue_[1], sizeof queue_[0] * static_cast<size_t>(count_ - 1));
        if (--count_ == 0 && !flushing_) ResetEvent(ready_);
        LeaveCriticalSection(&queueLock_);
        return S_OK;
      }
      const bool flushing = flushing_;
      LeaveCriticalSection(&queueLock_);
      // With nothing queued during a flush, the caller is told to stop waiting instead of being
      // blocked.
      if (flushing) return VFW_E_WRONG_STATE;
      // A wakeup that finds the queue empty, because another caller took the sample, loops and
      // waits again.
      if (WaitForSingleObject(ready_, timeout) == WAIT_TIMEOUT) return VFW_E_TIMEOUT;
    }
  }

  STDMETHODIMP SyncReadAligned(IMediaSample* sample) override {
    if (!sample) return E_POINTER;
    // Same read as for a queued request, but handed back directly.
    return Fill(sample);
  }

  STDMETHODIMP SyncRead(LONGLONG position, LONG length, BYTE* buffer) override {
    if (!buffer) return E_POINTER;
    const LONG got = ReadMemStream(reader_->Stream(), position, length, buffer);
    // A read cut short by the stream's end reports S_FALSE.
    return got == length ? S_OK : S_FALSE;
  }

  STDMETHODIMP Length(LONGLONG* total, LONGLONG* available) override {
    // The whole image is in memory, so all of it is always available.
    if (total) *total = reader_->Stream()->length;
    if (available) *available = reader_->Stream()->length;
    return S_OK;
  }

  STDMETHODIMP BeginFlush() override {
    EnterCriticalSection(&queueLock_);
    flushing_ = true;
    // Setting the event wakes any WaitForNext blocked on an empty queue, so that it sees the
    // flush; RenderPinCall::GiveUp relies on this.
    SetEvent(ready_);
    LeaveCriticalSection(&queueLock_);
    return S_OK;
  }

  STDMETHODIMP EndFlush() override {
    EnterCriticalSection(&queueLock_);
    flushing_ = false;
    // Samples still queued keep the event set so that they can be collected.
    if (count_ == 0) ResetEvent(ready_);
    LeaveCriticalSection(&queueLock_);
    return S_OK;
  }

 private:
  static constexpr int kQueueSize = 64;
  struct Pending {
    IMediaSample* sample;
    DWORD_PTR user;
  };

  // The sample's times name the bytes it wants, in units of 1/10^7.
  HRESULT Fill(IMediaSample* sample) {
    // The start time gives the position; the wanted size is the time span, cut to the sample's
    // buffer size.
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop))) return VFW_E_SAMPLE_TIME_NOT_SET;
    BYTE* buffer = nullptr;
    if (FAILED(sample->GetPointer(&buffer))) return E_FAIL;
    const LONGLONG position = start / kUnitsPerSecond;
    LONGLONG wanted = (stop - start) / kUnitsPerSecond;
    if (wanted > sample->GetSize()) wanted = sample->GetSize();
    const LONG got = ReadMemStream(reader_->Stream(), position, static_cast<LONG>(wanted), buffer);
    sample->SetActualDataLength(got);
    // Near the end the sample's stop time is pulled back to the bytes read. A 5000-byte stream
    // asked for 2048 bytes at byte 4096 gives 904 bytes, an end time of 5000*10^7, and S_FALSE.
    if (got < wanted) {
      REFERENCE_TIME end = (position + got) * kUnitsPerSecond;
      sample->SetTime(&start, &end);
    }
    return got == wanted ? S_OK : S_FALSE;
  }

  D_CMemReader* reader_;
  CRITICAL_SECTION queueLock_;
  HANDLE ready_;
  Pending queue_[kQueueSize] = {};
  int count_ = 0;
  bool flushing_ = false;
};

D_CMemReader::D_CMemReader(D_CMemStream* stream, const AM_MEDIA_TYPE* type, HRESULT* result)
    : D_CBaseFilter(D_CLSID_MemReader, L"Mem Reader"), stream_(stream), pin_(nullptr) {
  *result = D_CopyMediaType(&type_, type);
  if (FAILED(*result)) return;
  pin_ = new (std::nothrow) D_CMemReaderPin(this);
  *result = pin_ && pin_->Ready() ? S_OK : E_OUTOFMEMORY;
}

D_CMemReader::~D_CMemReader() {
  delete pin_;
  D_FreeMediaType(&type_);
}

D_CBasePin* D_CMemReader::GetPin(int index) { return index == 0 ? pin_ : nullptr; }

D_CMemReader* NewMemReader(D_CMemStream* stream, const AM_MEDIA_TYPE* type, HRESULT* result) {
  HRESULT made = E_OUTOFMEMORY;
  auto* reader = new (std::nothrow) D_CMemReader(stream, type, &made);
  // A reader whose constructor failed is released and not returned, so the result the caller sees
  // is only S_OK or E_OUTOFMEMORY.
  if (reader && FAILED(made)) {
    reader->Release();
    reader = nullptr;
  }
  if (result) *result = reader ? S_OK : E_OUTOFMEMORY;
  return reader;
}

void FreeMemReader(D_CMemReader* reader) {
  if (reader) reader->Release();
}

// ---------------------------------------------------------------------------
// Sample grabber: samples pass from the input to the downstream pin in
// place, through the allocator the upstream filter chose.

class D_CGrabberInputPin : public D_CBaseInputPin {
 public:
  explicit D_CGrabberInputPin(D_CSampleGrabber* grabber)
      : D_CBaseInputPin(grabber, L"Input"), grabber_(grabber) {}

  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
    const AM_MEDIA_TYPE& accepted = grabber_->Accepted();
    // A field of the accepted type that is still GUID_NULL places no limit on that field.
    if (accepted.majortype != GUID_NULL && accepted.majortype != type->majortype) return S_FALSE;
    if (accepted.subtype != GUID_NULL && accepted.subtype != type->subtype) return S_FALSE;
    return S_OK;
  }

  IMemAllocator* Allocator() const { return allocator_; }

  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  D_CSampleGrabber* grabber_;
};

class D_CGrabberOutputPin : public D_CBasePin {
 public:
  explicit D_CGrabberOutputPin(D_CSampleGrabber* grabber)
      : D_CBasePin(grabber, L"Output", PINDIR_OUTPUT), grabber_(grabber) {}

  // The output carries what the input carries.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override {
    const D_CGrabberInputPin* input = grabber_->Input();
    // The output refuses every type until the input is connected, and then offers only the input's
    // type.
    if (!input->Connected()) return S_FALSE;
    return type->majortype == input->MediaType().majortype &&
                   type->subtype == input->MediaType().subtype
               ? S_OK
               : S_FALSE;
  }
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* type) override {
    if (index != 0 || !grabber_->Input()->Connected()) return VFW_S_NO_MORE_ITEMS;
    return D_CopyMediaType(type, &grabber_->Input()->MediaType());
  }
  HRESULT CompleteConnect(IPin* receivePin) override {
    IMemInputPin* downstream = nullptr;
    if (FAILED(receivePin->QueryInterface(__uuidof(IMemInputPin),
                                          reinterpret_cast<void**>(&downstream)))) {
      return VFW_E_NO_TRANSPORT;
    }
    // The downstream pin is told to use the allocator the input received, so samples pass through
    // unchanged without copying. The IMemInputPin reference kept here is released in BreakConnect.
    IMemAllocator* allocator = grabber_->Input()->Allocator();
    const HRESULT told = allocator ? downstream->NotifyAllocator(allocator, FALSE) : S_OK;
    if (FAILED(told)) {
      downstream->Release();
      return told;
    }
    downstream_ = downstream;
    return S_OK;
  }
  void BreakConnect() override { ReleaseInterface(&downstream_); }

  IMemInputPin* Downstream() const { return downstream_; }

 private:
  D_CSampleGrabber* grabber_;
  IMemInputPin* downstream_ = nullptr;
};

STDMETHODIMP D_CGrabberInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // Samples arriving during a flush are dropped; a stopped filter refuses them.
  if (IsFlushing()) return S_FALSE;
  if (grabber_->State() == State_Stopped) return VFW_E_WRONG_STATE;
  REFERENCE_TIME start = 0, stop = 0;
  sample->GetTime(&start, &stop);
  // The callback sees each sample before it goes downstream. With no downstream pin, the sample
  // ends here with S_OK.
  grabber_->CallCallback(sample, &start, &stop);
  IMemInputPin* downstream = grabber_->Output()->Downstream();
  return downstream ? downstream->Receive(sample) : S_OK;
}

STDMETHODIMP D_CGrabberInputPin::EndOfStream() {
  IPin* next = grabber_->Output()->Connected();
  return next ? next->EndOfStream() : S_OK;
}

STDMETHODIMP D_CGrabberInputPin::BeginFlush() {
  // The pin's own flushing state is updated before the flush is passed on, so Receive drops
  // samples from then on.
  D_CBasePin::BeginFlush();
  IPin* next = grabber_->Output()->Connected();
  return next ? next->BeginFlush() : S_OK;
}

STDMETHODIMP D_CGrabberInputPin::EndFlush() {
  D_CBasePin::EndFlush();
  IPin* next = grabber_->Output()->Connected();
  return next ? next->EndFlush() : S_OK;
}

STDMETHODIMP D_CGrabberInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                            double rate) {
  IPin* next = grabber_->Output()->Connected();
  return next ? next->NewSegment(start, stop, rate) : S_OK;
}

D_CSampleGrabber::D_CSampleGrabber(HRESULT* result)
    : D_CBaseFilter(D_CLSID_SampleGrabberSelf, L"SampleGrabber"),
      input_(new (std::nothrow) D_CGrabberInputPin(this)),
      output_(new (std::nothrow) D_CGrabberOutputPin(this)) {
  *result = input_ && output_ ? S_OK : E_OUTOFMEMORY;
}

D_CSampleGrabber::~D_CSampleGrabber() {
  delete output_;
  delete input_;
  D_FreeMediaType(&accepted_);
}

D_CBasePin* D_CSampleGrabber::GetPin(int index) {
  if (index == 0) return input_;
  if (index == 1) return output_;
  return nullptr;
}

HRESULT D_CSampleGrabber::SetAcceptedMediaType(const AM_MEDIA_TYPE* type) {
  D_CAutoLock lock(Lock());
  D_FreeMediaType(&accepted_);
  // A null type leaves the accepted type cleared; otherwise a copy is kept, under the filter's
  // lock.
  accepted_ = {};
  return type ? D_CopyMediaType(&accepted_, type) : S_OK;
}

HRESULT D_CSampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (!input_->Connected()) return VFW_E_NOT_CONNECTED;
  return input_->ConnectionMediaType(type);
}

HRESULT D_CSampleGrabber::SetCallback(D_GrabberCallback callback, void* user) {
  // This takes the same lock CallCallback holds, so once SetCallback(nullptr, nullptr) returns, no
  // callback is running and none will start; StopStreaming relies on this.
  D_CAutoLock lock(&callbackLock_);
  callback_ = callback;
  user_ = user;
  return S_OK;
}

void D_CSampleGrabber::CallCallback(IMediaSample* sample, REFERENCE_TIME* start,
                                    REFERENCE_TIME* stop) {
  D_CAutoLock lock(&callbackLock_);
  if (callback_) callback_(sample, start, stop, user_);
}

// ---------------------------------------------------------------------------

IPin* FindFilterPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  IEnumPins* pins = nullptr;
  // Returns the first pin of the given direction with a reference the caller must release, and
  // releases every other pin it looked at; a null filter gives nullptr.
  if (!filter || FAILED(filter->EnumPins(&pins)) || !pins) return nullptr;
  IPin* pin = nullptr;
  IPin* found = nullptr;
  while (!found && pins->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION its;
    if (SUCCEEDED(pin->QueryDirection(&its)) && its == direction) {
      found = pin;
    } else {
      pin->Release();
    }
  }
  pins->Release();
  return found;
}

HRESULT AppendGrabbedPcm(IMediaSample* sample, REFERENCE_TIME*, REFERENCE_TIME*, void* user) {
  auto* decoder = static_cast<SoundDecoder*>(user);
  MemoryPcmState& memory = decoder->memory;
  // This runs on the streaming thread. A null buffer, either not yet allocated or freed by a
  // failed growth, makes every sample be ignored. It always returns S_OK so that the graph keeps
  // streaming, and the open call reports the lost buffer once the graph completes.
  if (!memory.pcm) return S_OK;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return S_OK;
  const long length = sample->GetActualDataLength();
  if (length <= 0) return S_OK;
  // Capacity 3000000 with 2999000 bytes held and a 4608-byte sample: one step grows the buffer to
  // 4048576. Sizes past INT32_MAX are not allocated and count as a failure.
  while (static_cast<int64_t>(memory.pcmBytes) + length > memory.capacity) {
    const int64_t grown = static_cast<int64_t>(memory.capacity) + kPcmGrowth;
    uint8_t* block =
        grown <= INT32_MAX ? static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(grown))) : nullptr;
    if (!block) {
      FreeTrackedMemory(memory.pcm);
      memory.pcm = nullptr;
      return S_OK;
    }
    memcpy(block, memory.pcm, static_cast<size_t>(memory.pcmBytes));
    FreeTrackedMemory(memory.pcm);
    memory.pcm = block;
    memory.capacity = static_cast<int>(grown);
  }
  memcpy(memory.pcm + memory.pcmBytes, data, static_cast<size_t>(length));
  memory.pcmBytes += length;
  return S_OK;
}

namespace {

// Everything one conversion holds, released in one place.
struct Conversion {
  uint8_t* image = nullptr;
  D_CMemStream* stream = nullptr;
  D_CMemReader* reader = nullptr;
  IBaseFilter* nullRenderer = nullptr;
  IGraphBuilder* graph = nullptr;
  D_CSampleGrabber* grabber = nullptr;
  IMediaFilter* mediaFilter = nullptr;
  IMediaControl* control = nullptr;
  IMediaEvent* events = nullptr;

  // After this no streaming thread writes into the decoder's PCM any more:
  // the graph has stopped, and a sample still on its way finds no callback.
  void StopStreaming() {
    if (control) control->Stop();
    if (grabber) grabber->SetCallback(nullptr, nullptr);
  }

  // Streaming stops first, so the callback cannot write during teardown. The graph's interfaces go
  // before the filters, and the filters before the stream and image they read.
  ~Conversion() {
    StopStreaming();
    ReleaseInterface(&events);
    ReleaseInterface(&control);
    ReleaseInterface(&mediaFilter);
    ReleaseInterface(&graph);
    ReleaseInterface(&nullRenderer);
    if (grabber) grabber->Release();
    FreeMemReader(reader);
    FreeMemStream(stream);
    FreeTrackedMemory(image);
  }
};

bool HasPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  // Only the existence of a pin matters, so the reference FindFilterPin gave is dropped at once.
  IPin* pin = FindFilterPin(filter, direction);
  if (!pin) return false;
  pin->Release();
  return true;
}

// The input pin of a renderer of the graph (a filter with a connected
// input and no output, not one of ours), with a reference: one that is fed
// audio when there is one, else the first.
IPin* FindRendererInput(IGraphBuilder* graph, IBaseFilter* skip1, IBaseFilter* skip2) {
  IEnumFilters* filters = nullptr;
  if (FAILED(graph->EnumFilters(&filters)) || !filters) return nullptr;
  IPin* chosen = nullptr;
  bool chosenAudio = false;
  IBaseFilter* filter = nullptr;
  // Filters with an output pin, and the two skipped filters, are never chosen. An input with no
  // connection fails ConnectionMediaType and is passed over. A non-audio renderer is held only
  // until an audio one turns up, which ends the search.
  while (!chosenAudio && filters->Next(1, &filter, nullptr) == S_OK) {
    if (filter != skip1 && filter != skip2 && !HasPin(filter, PINDIR_OUTPUT)) {
      if (IPin* input = FindFilterPin(filter, PINDIR_INPUT)) {
        AM_MEDIA_TYPE type = {};
        if (SUCCEEDED(input->ConnectionMediaType(&type))) {
          const bool audio = type.majortype == D_MEDIATYPE_Audio;
          D_FreeMediaType(&type);
          if (!chosen || audio) {
            if (chosen) chosen->Release();
            chosen = input;
            chosenAudio = audio;
            input = nullptr;
          }
        }
        if (input) input->Release();
      }
    }
    filter->Release();
  }
  filters->Release();
  return chosen;
}

// Takes the renderer the graph chose out of the graph's chain and connects
// the null renderer in its place. When the graph built the audio chain past
// the grabber, the grabber goes in first, so the samples always pass it.
bool SwapRendererForNull(IGraphBuilder* graph, D_CSampleGrabber* grabber,
                         IBaseFilter* nullRenderer) {
  IPin* input = FindRendererInput(graph, nullRenderer, grabber);
  if (!input) return false;
  IPin* upstream = nullptr;
  AM_MEDIA_TYPE type = {};
  // The type is read before the disconnection, while the pin still has a connection to report it.
  const bool audio = SUCCEEDED(input->ConnectionMediaType(&type)) &&
                     type.majortype == D_MEDIATYPE_Audio;
  D_FreeMediaType(&type);
  if (FAILED(input->ConnectedTo(&upstream)) || !upstream) {
    input->Release();
    return false;
  }
  // Both ends are disconnected; the old renderer stays in the graph, unconnected.
  graph->Disconnect(upstream);
  graph->Disconnect(input);
  input->Release();
  // When Render did not route the audio through the grabber, the upstream pin is joined to the
  // grabber's input, and the grabber's output then feeds the null renderer. The reference on the
  // old upstream pin is swapped for one on that output.
  if (audio && !grabber->Input()->Connected()) {
    const HRESULT joined = graph->Connect(upstream, grabber->Input());
    upstream->Release();
    if (FAILED(joined)) return false;
    upstream = grabber->Output();
    upstream->AddRef();
  }
  IPin* nullInput = FindFilterPin(nullRenderer, PINDIR_INPUT);
  const bool connected = nullInput && SUCCEEDED(graph->Connect(upstream, nullInput));
  if (nullInput) nullInput->Release();
  upstream->Release();
  return connected;
}

// Render of the memory reader's output pin, holding the graph and the pin
// until it returns. Given up, it takes over the file image and the memory
// stream, which the reader it renders may still read, and the conversion's
// hold on the graph, so that the graph, with the reader in it, goes before
// the stream does.
class RenderPinCall : public GraphCall {
 public:
  RenderPinCall(IGraphBuilder* graph, IPin* pin, Conversion* conversion)
      : graph_(graph), pin_(pin), conversion_(conversion) {
    graph_->AddRef();
    pin_->AddRef();
  }
  ~RenderPinCall() override {
    pin_->Release();
    graph_->Release();
    if (conversionGraph_) conversionGraph_->Release();
    FreeMemStream(stream_);
    FreeTrackedMemory(image_);
  }
  // Run renders through its own references, so the pin and graph outlive the Conversion if the
  // call is given up.
  HRESULT Run() override { return graph_->Render(pin_); }
  void GiveUp() override {
    // A parser waiting for the reader's data is told that none will come,
    // which may let the Render end.
    IAsyncReader* reader = nullptr;
    if (SUCCEEDED(pin_->QueryInterface(__uuidof(IAsyncReader), reinterpret_cast<void**>(&reader)))) {
      reader->BeginFlush();
      reader->Release();
    }
    // After this the Conversion's destructor finds these three fields null and frees none of them;
    // they go when this call object is destroyed.
    stream_ = conversion_->stream;
    image_ = conversion_->image;
    conversionGraph_ = conversion_->graph;
    conversion_->stream = nullptr;
    conversion_->image = nullptr;
    conversion_->graph = nullptr;
  }

 private:
  IGraphBuilder* graph_;
  IPin* pin_;
  Conversion* conversion_;
  IGraphBuilder* conversionGraph_ = nullptr;
  D_CMemStream* stream_ = nullptr;
  uint8_t* image_ = nullptr;
};

HRESULT RenderReaderWithin(Conversion* c, DWORD limitMs) {
  IPin* output = FindFilterPin(c->reader, PINDIR_OUTPUT);
  if (!output) return E_FAIL;
  // The call is not deleted here; RunGraphCallWithin takes it.
  auto* call = new (std::nothrow) RenderPinCall(c->graph, output, c);
  output->Release();
  if (!call) return E_OUTOFMEMORY;
  return RunGraphCallWithin(call, limitMs);
}

int Fail(SoundDecoder* decoder, Conversion* c, const char* text) {
  AppendLog(text);
  // Streaming stops before the PCM buffer is freed, so no callback writes into freed memory. The
  // rest is freed by the Conversion's destructor when the caller returns.
  c->StopStreaming();
  FreeTrackedMemory(decoder->memory.pcm);
  decoder->memory = MemoryPcmState{};
  return -1;
}

}  // namespace

int OpenDirectShowDecoder(SoundDecoder* decoder) {
  // Both limits are 20 seconds.
  return OpenDirectShowDecoderWithin(decoder, kConversionStallLimitMs, kConversionRenderLimitMs);
}

int OpenDirectShowDecoderWithin(SoundDecoder* decoder, DWORD stallLimitMs, DWORD renderLimitMs) {
  // Clearing the memory state first means an early return leaves no stale buffer in the decoder.
  decoder->memory = MemoryPcmState{};
  Conversion c;
  int fileBytes = 0;
  if (!SeekSource(decoder->stream, 0, 0) || !CountSourceBytesLeft(decoder->stream, &fileBytes) ||
      fileBytes <= 0) {
    return -1;
  }
  c.image = static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(fileBytes)));
  if (!c.image || !ReadSourceBytes(decoder->stream, c.image, static_cast<size_t>(fileBytes))) {
    // Failures before the stream exists return without a log; the Conversion's destructor frees
    // the image.
    return -1;
  }
  // A rate of -1 turns off the read throttling.
  c.stream = NewMemStream(c.image, fileBytes, -1);
  if (!c.stream) return Fail(decoder, &c, "MP3変換用 D_CMemStream の作成に失敗しました");
  AM_MEDIA_TYPE streamType = {};
  // The reader offers a byte stream of MPEG-1 audio in one-byte samples; its pin compares only the
  // major type.
  streamType.majortype = D_MEDIATYPE_Stream;
  streamType.subtype = D_MEDIASUBTYPE_MPEG1Audio;
  streamType.bFixedSizeSamples = TRUE;
  streamType.lSampleSize = 1;
  HRESULT made = S_OK;
  c.reader = NewMemReader(c.stream, &streamType, &made);
  if (!c.reader) return Fail(decoder, &c, "MP3変換用 D_CMemReader の作成に失敗しました");
  if (FAILED(D_CoCreateInstance(D_CLSID_NullRenderer, __uuidof(IBaseFilter),
                                reinterpret_cast<void**>(&c.nullRenderer)))) {
    return Fail(decoder, &c, "MP3変換用 NullRender の作成に失敗しました");
  }
  if (FAILED(D_CoCreateInstance(D_CLSID_FilterGraph, __uuidof(IGraphBuilder),
                                reinterpret_cast<void**>(&c.graph)))) {
    return Fail(decoder, &c, "MP3変換用 IGraphBuilder の作成に失敗しました");
  }
  c.grabber = new (std::nothrow) D_CSampleGrabber(&made);
  if (!c.grabber || FAILED(made)) return Fail(decoder, &c, "MP3変換用 D_CSampleGrabber の作成に失敗しました");
  AM_MEDIA_TYPE pcmType = {};
  pcmType.majortype = D_MEDIATYPE_Audio;
  pcmType.subtype = D_MEDIASUBTYPE_PCM;
  // The grabber accepts only PCM audio, so a decoder has to stand between the parser and the
  // grabber.
  if (FAILED(c.grabber->SetAcceptedMediaType(&pcmType))) {
    return Fail(decoder, &c, "サンプルグラバフィルタのメディアタイプの設定に失敗しました");
  }
  // The grabber and the reader join the graph before Render, so Render can use the grabber. The
  // null renderer joins only after Render, and SwapRendererForNull then connects it in place of
  // the renderer Render chose.
  if (FAILED(c.graph->AddFilter(c.grabber, L"SampleGrabber"))) {
    return Fail(decoder, &c, "サンプルグラバフィルタのグラフへの追加に失敗しました");
  }
  if (FAILED(c.graph->AddFilter(c.reader, L"MemFile"))) {
    return Fail(decoder, &c, "メモリファイルフィルタのグラフへの追加に失敗しました");
  }
  if (FAILED(RenderReaderWithin(&c, renderLimitMs))) {
    return Fail(decoder, &c, "グラフの構築に失敗しました");
  }
  if (FAILED(c.graph->AddFilter(c.nullRenderer, L"File Renderer"))) {
    return Fail(decoder, &c, "ヌルレンダラーフィルタのグラフへの追加に失敗しました");
  }
  if (!SwapRendererForNull(c.graph, c.grabber, c.nullRenderer)) {
    return Fail(decoder, &c, "既存レンダラーをNullレンダラーと交換する処理が失敗しました");
  }
  AM_MEDIA_TYPE connected = {};
  if (FAILED(c.grabber->GetConnectedMediaType(&connected))) {
    return Fail(decoder, &c, "音声が含まれていないか、オーディオフォーマットの取得に失敗しました。");
  }
  // A format block is enough once it holds WAVEFORMATEX without cbSize; only that part is copied,
  // so cbSize stays zero.
  const bool waveFormat = connected.formattype == D_FORMAT_WaveFormatEx && connected.pbFormat &&
                          connected.cbFormat >= sizeof(WAVEFORMATEX) - sizeof(WORD);
  WAVEFORMATEX wave = {};
  if (waveFormat) memcpy(&wave, connected.pbFormat, sizeof wave - sizeof(WORD));
  D_FreeMediaType(&connected);
  if (!waveFormat) return Fail(decoder, &c, "サポート外のストリームフォーマットです。");
  if (wave.wFormatTag != WAVE_FORMAT_PCM || wave.nChannels == 0 || wave.nBlockAlign == 0) {
    return Fail(decoder, &c, "サポート外のオーディオフォーマットです。");
  }
  WaveFormat& out = decoder->outFormat;
  out = WaveFormat{};
  out.formatTag = kWaveFormatPcm;
  out.channels = wave.nChannels;
  out.samplesPerSec = wave.nSamplesPerSec;
  out.blockAlign = wave.nBlockAlign;
  // Rates come from the block alignment: 2 channels, 4-byte blocks and 44100 Hz give 176400 bytes
  // per second and 16 bits per sample.
  out.avgBytesPerSec = static_cast<uint32_t>(wave.nBlockAlign) * wave.nSamplesPerSec;
  out.bitsPerSample = static_cast<uint16_t>(wave.nBlockAlign * 8 / wave.nChannels);
  out.extraSize = 0;
  // The graph is not running yet; until the buffer below exists, AppendGrabbedPcm ignores every
  // sample.
  if (FAILED(c.grabber->SetCallback(AppendGrabbedPcm, decoder))) {
    return Fail(decoder, &c, "コールバック関数を設定できません");
  }
  const int64_t capacity = int64_t{fileBytes} * kCapacityFactor;
  decoder->memory.pcm =
      capacity <= INT32_MAX ? static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(capacity))) : nullptr;
  if (!decoder->memory.pcm) return Fail(decoder, &c, "PCMデータを格納するメモリ領域の確保に失敗しました");
  decoder->memory.capacity = static_cast<int>(capacity);
  decoder->memory.pcmBytes = 0;
  if (FAILED(c.graph->QueryInterface(__uuidof(IMediaFilter), reinterpret_cast<void**>(&c.mediaFilter)))) {
    return Fail(decoder, &c, "IMediaFilter の取得に失敗しました");
  }
  // With no reference clock, the graph hands over samples as fast as it can decode them instead of
  // in real time.
  c.mediaFilter->SetSyncSource(nullptr);
  if (FAILED(c.graph->QueryInterface(__uuidof(IMediaControl), reinterpret_cast<void**>(&c.control)))) {
    return Fail(decoder, &c, "IMediaControl の取得に失敗しました");
  }
  if (FAILED(c.graph->QueryInterface(D_IID_IMediaEvent, reinterpret_cast<void**>(&c.events)))) {
    return Fail(decoder, &c, "IMediaEvent の取得に失敗しました");
  }
  if (FAILED(c.control->Run())) return Fail(decoder, &c, "MP3変換の途中でエラーが発生しました");
  if (RunSoundMessagePass()) return Fail(decoder, &c, "MP3変換の途中でソフトが終了しました");
  // The streaming thread writes the count; it is only compared here.
  const volatile int& grabbed = decoder->memory.pcmBytes;
  // The stall limit counts from the last change in the grabbed byte count. The unsigned tick
  // subtraction stays correct across GetTickCount's wraparound.
  int lastGrabbed = grabbed;
  DWORD lastProgress = GetTickCount();
  for (;;) {
    long code = 0;
    if (grabbed != lastGrabbed) {
      lastGrabbed = grabbed;
      lastProgress = GetTickCount();
    } else if (GetTickCount() - lastProgress >= stallLimitMs) {
      return Fail(decoder, &c, "MP3変換の途中でエラーが発生しました");
    }
    // Anything but S_OK, such as the wait step ending, means the graph is still running, and the
    // loop checks progress again.
    if (c.events->WaitForCompletion(kWaitStep, &code) == S_OK) {
      // The wait ends with the stream's end, an error, or an abort by the
      // user of the graph; the last two fail alike.
      if (code != kComplete) return Fail(decoder, &c, "MP3変換の途中でエラーが発生しました");
      // A null buffer at the end means growing it failed in the callback, so part of the PCM was
      // lost.
      if (!decoder->memory.pcm) {
        return Fail(decoder, &c, "PCMデータを格納するメモリ領域の再確保に失敗しました");
      }
      break;
    }
    if (RunSoundMessagePass()) return Fail(decoder, &c, "MP3変換の途中でソフトが終了しました");
  }
  // Streaming stops before the buffer is handed over; the buffer stays with the decoder and the
  // graph goes with the Conversion.
  c.StopStreaming();
  decoder->kind = kDecoderMemoryPcm;
  // A block is one second of PCM. The data length is the bytes grabbed, which the buffer's
  // capacity may exceed.
  decoder->blockBytes = static_cast<int>(out.avgBytesPerSec);
  decoder->dataBytes = decoder->memory.pcmBytes;
  return 0;
}
