/*
 * Implements the renderer's input pin, its pass-through seeking and the renderer's timing of
 * samples and of pause completion. A sample from the pin goes to ReceiveSample, which looks at the
 * state and the clock every few milliseconds until the sample is due, showing it once at once
 * while paused; every pass sets the holding event under the renderer's lock unless a flush has
 * begun. Pause and GetState count pausing as finished only once that event is set or nothing is
 * connected. EndOfStream sets the same event and reports the end at once when running, or keeps it
 * in endOfStream_ until the next run; a stop or a flush clears both flags and the event.
 */
#include "sound/dshow_renderer.h"

#include <evcode.h>

namespace {

// How long a waiting sample sleeps between looks at the clock and the state.
constexpr DWORD kWaitStepMs = 5;

}  // namespace

D_CRendererInputPin::D_CRendererInputPin(D_CBaseVideoRenderer* renderer)
    : D_CBaseInputPin(renderer, L"In"), renderer_(renderer) {}

HRESULT D_CRendererInputPin::CheckMediaType(const AM_MEDIA_TYPE* type) {
  return renderer_->CheckMediaType(type);
}

HRESULT D_CRendererInputPin::SetMediaType(const AM_MEDIA_TYPE* type) {
  const HRESULT result = renderer_->SetMediaType(type);
  // The renderer decides first; the base pin records the type only once the renderer has accepted
  // it.
  return FAILED(result) ? result : D_CBasePin::SetMediaType(type);
}

STDMETHODIMP D_CRendererInputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  // S_FALSE tells the upstream filter to stop delivering while the flush lasts.
  if (IsFlushing()) return S_FALSE;
  return renderer_->ReceiveSample(sample);
}

STDMETHODIMP D_CRendererInputPin::EndOfStream() {
  // An end arriving during a flush belongs to discarded data and is dropped, yet still
  // acknowledged with S_OK.
  if (!IsFlushing()) renderer_->EndOfStream();
  return S_OK;
}

STDMETHODIMP D_CRendererInputPin::BeginFlush() {
  // Under the renderer's lock, where a sample or the stream's end decides
  // whether to mark the renderer as holding: one the flush discards can then
  // never set the mark again after the flush has cleared it.
  D_CAutoLock lock(renderer_->Lock());
  D_CBasePin::BeginFlush();
  // A flush starts the stream over: its end has not come.
  renderer_->OnFlush();
  return S_OK;
}

STDMETHODIMP D_CRendererSeeking::QueryInterface(REFIID id, void** object) {
  return renderer_->QueryInterface(id, object);
}
STDMETHODIMP_(ULONG) D_CRendererSeeking::AddRef() { return renderer_->AddRef(); }
STDMETHODIMP_(ULONG) D_CRendererSeeking::Release() { return renderer_->Release(); }

template <typename Call>
HRESULT D_CRendererSeeking::PassOn(Call call) {
  // No connection gives VFW_E_NOT_CONNECTED; an upstream pin without IMediaSeeking gives
  // E_NOTIMPL, so every method below fails the same way.
  IPin* upstream = renderer_->Upstream();
  if (!upstream) return VFW_E_NOT_CONNECTED;
  IMediaSeeking* seeking = nullptr;
  if (FAILED(upstream->QueryInterface(__uuidof(IMediaSeeking),
                                      reinterpret_cast<void**>(&seeking))) ||
      !seeking) {
    return E_NOTIMPL;
  }
  const HRESULT result = call(seeking);
  // Released right after the one call, so no reference to the upstream filter outlives it.
  seeking->Release();
  return result;
}

STDMETHODIMP D_CRendererSeeking::GetCapabilities(DWORD* capabilities) {
  return PassOn([&](IMediaSeeking* s) { return s->GetCapabilities(capabilities); });
}
STDMETHODIMP D_CRendererSeeking::CheckCapabilities(DWORD* capabilities) {
  return PassOn([&](IMediaSeeking* s) { return s->CheckCapabilities(capabilities); });
}
STDMETHODIMP D_CRendererSeeking::IsFormatSupported(const GUID* format) {
  return PassOn([&](IMediaSeeking* s) { return s->IsFormatSupported(format); });
}
STDMETHODIMP D_CRendererSeeking::QueryPreferredFormat(GUID* format) {
  return PassOn([&](IMediaSeeking* s) { return s->QueryPreferredFormat(format); });
}
STDMETHODIMP D_CRendererSeeking::GetTimeFormat(GUID* format) {
  return PassOn([&](IMediaSeeking* s) { return s->GetTimeFormat(format); });
}
STDMETHODIMP D_CRendererSeeking::IsUsingTimeFormat(const GUID* format) {
  return PassOn([&](IMediaSeeking* s) { return s->IsUsingTimeFormat(format); });
}
STDMETHODIMP D_CRendererSeeking::SetTimeFormat(const GUID* format) {
  return PassOn([&](IMediaSeeking* s) { return s->SetTimeFormat(format); });
}
STDMETHODIMP D_CRendererSeeking::GetDuration(LONGLONG* duration) {
  return PassOn([&](IMediaSeeking* s) { return s->GetDuration(duration); });
}
STDMETHODIMP D_CRendererSeeking::GetStopPosition(LONGLONG* stop) {
  return PassOn([&](IMediaSeeking* s) { return s->GetStopPosition(stop); });
}
STDMETHODIMP D_CRendererSeeking::GetCurrentPosition(LONGLONG* current) {
  return PassOn([&](IMediaSeeking* s) { return s->GetCurrentPosition(current); });
}
STDMETHODIMP D_CRendererSeeking::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                   LONGLONG source, const GUID* sourceFormat) {
  return PassOn([&](IMediaSeeking* s) {
    return s->ConvertTimeFormat(target, targetFormat, source, sourceFormat);
  });
}
STDMETHODIMP D_CRendererSeeking::SetPositions(LONGLONG* current, DWORD currentFlags,
                                              LONGLONG* stop, DWORD stopFlags) {
  return PassOn(
      [&](IMediaSeeking* s) { return s->SetPositions(current, currentFlags, stop, stopFlags); });
}
STDMETHODIMP D_CRendererSeeking::GetPositions(LONGLONG* current, LONGLONG* stop) {
  return PassOn([&](IMediaSeeking* s) { return s->GetPositions(current, stop); });
}
STDMETHODIMP D_CRendererSeeking::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  return PassOn([&](IMediaSeeking* s) { return s->GetAvailable(earliest, latest); });
}
STDMETHODIMP D_CRendererSeeking::SetRate(double rate) {
  return PassOn([&](IMediaSeeking* s) { return s->SetRate(rate); });
}
STDMETHODIMP D_CRendererSeeking::GetRate(double* rate) {
  return PassOn([&](IMediaSeeking* s) { return s->GetRate(rate); });
}
STDMETHODIMP D_CRendererSeeking::GetPreroll(LONGLONG* preroll) {
  return PassOn([&](IMediaSeeking* s) { return s->GetPreroll(preroll); });
}

D_CBaseVideoRenderer::D_CBaseVideoRenderer(const CLSID& classId, const wchar_t* name)
    : D_CBaseFilter(classId, name), pin_(this) {}

D_CBaseVideoRenderer::~D_CBaseVideoRenderer() {
  // CreateEventW in the member initializer may have failed; every use of holding_ checks it, and
  // without it the renderer simply never waits.
  if (holding_) CloseHandle(holding_);
}

STDMETHODIMP D_CBaseVideoRenderer::QueryInterface(REFIID id, void** object) {
  return D_CBaseFilter::QueryInterface(id, object);
}
STDMETHODIMP_(ULONG) D_CBaseVideoRenderer::AddRef() { return D_CBaseFilter::AddRef(); }
STDMETHODIMP_(ULONG) D_CBaseVideoRenderer::Release() { return D_CBaseFilter::Release(); }
STDMETHODIMP_(ULONG) D_CBaseVideoRenderer::GetMiscFlags() {
  return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

HRESULT D_CBaseVideoRenderer::QueryExtraInterface(REFIID id, void** object) {
  // Both interfaces are counted on the filter itself: seeking_ is a member, so an AddRef here is
  // what keeps it alive.
  if (id == __uuidof(IAMFilterMiscFlags)) {
    *object = static_cast<IAMFilterMiscFlags*>(this);
    AddRef();
    return S_OK;
  }
  if (id == __uuidof(IMediaSeeking)) {
    *object = static_cast<IMediaSeeking*>(&seeking_);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

bool D_CBaseVideoRenderer::Holding(DWORD timeoutMs) {
  // Disconnected or without an event, pausing counts as done at once; otherwise waits up to
  // timeoutMs, so Pause's 0 is only a look.
  return !pin_.Connected() || !holding_ || WaitForSingleObject(holding_, timeoutMs) == WAIT_OBJECT_0;
}

STDMETHODIMP D_CBaseVideoRenderer::Pause() {
  D_CBaseFilter::Pause();
  // S_FALSE tells the graph that the pause has not finished yet.
  return Holding(0) ? S_OK : S_FALSE;
}

STDMETHODIMP D_CBaseVideoRenderer::GetState(DWORD timeout, FILTER_STATE* state) {
  const HRESULT result = D_CBaseFilter::GetState(timeout, state);
  // Only a successful report of Paused is refined; Running, Stopped and failures pass through
  // unchanged.
  if (result != S_OK || *state != State_Paused) return result;
  return Holding(timeout) ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

void D_CBaseVideoRenderer::OnStateChanged(FILTER_STATE previous) {
  if (State() == State_Stopped) {
    InterlockedExchange(&endOfStream_, 0);
    InterlockedExchange(&streamEnded_, 0);
    if (holding_) ResetEvent(holding_);
  }
  // The exchange reads and clears the deferred end in one step, so one end yields a single
  // EC_COMPLETE however often the filter runs.
  if (State() == State_Running && InterlockedExchange(&endOfStream_, 0)) {
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  }
}

void D_CBaseVideoRenderer::OnFlush() {
  InterlockedExchange(&endOfStream_, 0);
  InterlockedExchange(&streamEnded_, 0);
  if (holding_) ResetEvent(holding_);
}

bool D_CBaseVideoRenderer::StreamEnded() {
  return !pin_.Connected() || InterlockedCompareExchange(&streamEnded_, 0, 0) != 0;
}

void D_CBaseVideoRenderer::EndOfStream() {
  D_CAutoLock lock(&lock_);
  if (pin_.IsFlushing()) return;
  InterlockedExchange(&streamEnded_, 1);
  SetHolding();
  // When stopped, only the flag and the holding mark are set; nothing is reported.
  if (State() == State_Running) {
    NotifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this)));
  } else if (State() == State_Paused) {
    InterlockedExchange(&endOfStream_, 1);
  }
}

bool D_CBaseVideoRenderer::IsDue(IMediaSample* sample) {
  IReferenceClock* clock = Clock();
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  // No clock, or a sample without time stamps, is due at once.
  if (!clock || FAILED(sample->GetTime(&start, &end))) return true;
  REFERENCE_TIME now = 0;
  if (FAILED(clock->GetTime(&now))) return true;
  // For example, with the stream started at clock time 10,000,000 and a sample stamped 400,000, it
  // is due once the clock reads 10,400,000.
  return now >= StartTime() + start;
}

HRESULT D_CBaseVideoRenderer::ReceiveSample(IMediaSample* sample) {
  bool rendered = false;
  for (;;) {
    // Each pass checks the flush and the state again, so a waiting sample leaves promptly on a
    // flush (S_FALSE) or a stop (VFW_E_WRONG_STATE).
    if (pin_.IsFlushing()) return S_FALSE;
    const FILTER_STATE state = State();
    if (state == State_Stopped) return VFW_E_WRONG_STATE;
    if (state == State_Running && IsDue(sample)) break;
    // A paused renderer shows its first sample at once and holds it.
    if (state == State_Paused && !rendered) {
      DoRenderSample(sample);
      rendered = true;
    }
    // Every waiting pass marks holding again, since a flush may have cleared the mark meanwhile; a
    // flush that has begun ends the wait.
    if (!MarkHolding()) return S_FALSE;
    Sleep(kWaitStepMs);
  }
  // A sample already shown while paused is not drawn a second time when it falls due after the
  // run.
  if (!rendered) DoRenderSample(sample);
  return MarkHolding() ? S_OK : S_FALSE;
}

bool D_CBaseVideoRenderer::MarkHolding() {
  D_CAutoLock lock(&lock_);
  if (pin_.IsFlushing()) return false;
  SetHolding();
  return true;
}

void D_CBaseVideoRenderer::SetHolding() {
  // The event is manual-reset, so it stays set until OnFlush or a stop resets it.
  if (holding_) SetEvent(holding_);
}
