// The base of the library's video renderer filter: one input pin whose
// samples are shown at their time on the graph's clock (at once without a
// clock), the first one at once while paused; the end of the stream is
// reported to the graph once the filter runs. A connected renderer has not
// finished pausing until it holds a sample or the stream's end: the graph
// starts its clock only then, so that a decoder slow to start does not find
// the first frames already late. Seeking is answered by an
// object of the renderer's own that passes each call to the pin the renderer
// is connected to.
#ifndef OMBREL_SOUND_DSHOW_RENDERER_H
#define OMBREL_SOUND_DSHOW_RENDERER_H

#include "sound/dshow_base.h"

class D_CBaseVideoRenderer;

class D_CRendererInputPin : public D_CBaseInputPin {
 public:
  explicit D_CRendererInputPin(D_CBaseVideoRenderer* renderer);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;

 private:
  D_CBaseVideoRenderer* renderer_;
};

// The renderer's IMediaSeeking: counted on the renderer, so that the graph's
// reference keeps the renderer and nothing else; each call asks the
// connected pin's seeking for that call only, so no reference is held on
// the filter before it, which the graph may release first.
class D_CRendererSeeking : public IMediaSeeking {
 public:
  explicit D_CRendererSeeking(D_CBaseVideoRenderer* renderer) : renderer_(renderer) {}

  STDMETHODIMP QueryInterface(REFIID id, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
  STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
  STDMETHODIMP IsFormatSupported(const GUID* format) override;
  STDMETHODIMP QueryPreferredFormat(GUID* format) override;
  STDMETHODIMP GetTimeFormat(GUID* format) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
  STDMETHODIMP SetTimeFormat(const GUID* format) override;
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                 const GUID* sourceFormat) override;
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                            DWORD stopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  STDMETHODIMP SetRate(double rate) override;
  STDMETHODIMP GetRate(double* rate) override;
  STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

 private:
  template <typename Call>
  HRESULT PassOn(Call call);
  D_CBaseVideoRenderer* renderer_;
};

class D_CBaseVideoRenderer : public D_CBaseFilter, public IAMFilterMiscFlags {
 public:
  D_CBaseVideoRenderer(const CLSID& classId, const wchar_t* name);
  ~D_CBaseVideoRenderer() override;

  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

  STDMETHODIMP QueryInterface(REFIID id, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP_(ULONG) GetMiscFlags() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;

  int GetPinCount() override { return 1; }
  D_CBasePin* GetPin(int index) override { return index == 0 ? &pin_ : nullptr; }

  HRESULT ReceiveSample(IMediaSample* sample);
  void EndOfStream();
  void OnFlush();
  // Whether the stream's end has come through since the renderer last
  // stopped or was flushed; with nothing connected there is no end to wait for.
  bool StreamEnded();
  // The pin the renderer's input is connected to, or null.
  IPin* Upstream() const { return pin_.Connected(); }

 protected:
  HRESULT QueryExtraInterface(REFIID id, void** object) override;
  void OnStateChanged(FILTER_STATE previous) override;
  // Sets the holding mark, under the lock, after the look for a flush; a
  // virtual step so that a test can begin a flush between the two.
  virtual void SetHolding();

 private:
  bool IsDue(IMediaSample* sample);
  // Whether a sample or the stream's end has come since the last stop or
  // flush, waiting up to timeoutMs for one; true when nothing is connected.
  bool Holding(DWORD timeoutMs);
  // Marks the renderer as holding a sample unless a flush has begun (then
  // false), under the lock the flush takes.
  bool MarkHolding();
  D_CRendererInputPin pin_;
  D_CRendererSeeking seeking_{this};
  volatile LONG endOfStream_ = 0;  // reached, not yet reported
  volatile LONG streamEnded_ = 0;  // reached since the last stop or flush
  // Set while the renderer holds a sample or the stream's end.
  HANDLE holding_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

#endif
