// A filter graph of the test's own, handed to the library's movies by
// CoCreateInstance while it is registered for the filter graph's class. Its
// RenderFile and its control calls answer at once or are held until the test
// lets them go (or their bound passes), as the platform's graph can be held
// inside them. A RenderFile connects the renderer the library added to the
// graph before it answers, as a graph that found the file's video does: the
// renderer then sizes its frame buffer.
#ifndef OMBREL_TESTS_SUPPORT_STAND_IN_GRAPH_H
#define OMBREL_TESTS_SUPPORT_STAND_IN_GRAPH_H

#include <windows.h>
#include <control.h>
#include <strmif.h>

#include <vector>

struct MovieRenderer;

// What one RenderFile does: its answer, and whether it waits for the let-go
// first.
struct StandInRender {
  HRESULT answer;
  bool held;
};

struct StandInGraphPlan {
  // By call; calls past the list answer S_OK at once.
  std::vector<StandInRender> renders;
  // Run, Pause and Stop wait for the let-go before they answer S_OK.
  bool controlsHeld = false;
  // The bound of every held call, so that a broken caller fails instead of
  // hanging the run.
  DWORD holdMs = 30000;
};

// The size of frame a RenderFile connects the renderer with.
constexpr int kStandInFrameWidth = 16;
constexpr int kStandInFrameHeight = 8;

class StandInGraph : public IGraphBuilder,
                     public IMediaControl,
                     public IMediaSeeking,
                     public IBasicAudio {
 public:
  explicit StandInGraph(StandInGraphPlan plan);
  virtual ~StandInGraph();
  StandInGraph(const StandInGraph&) = delete;
  StandInGraph& operator=(const StandInGraph&) = delete;

  // Ends every held call, and the holds of calls still to come.
  void LetGo();
  // The library's references; at 0 the graph has let go of its filters.
  LONG References() const { return references_; }
  int RenderCalls() const { return renderCalls_; }
  // The file the last RenderFile was asked for.
  const wchar_t* RenderedPath() const { return renderedPath_; }
  // What the last connection of the renderer answered (E_PENDING before any).
  HRESULT Connected() const { return connected_; }
  // Whether COM's task memory could still be freed through the library's
  // bound ole32 entries when the library let go of the graph (its filters
  // free their media types through them then).
  bool Ole32BoundAtLastRelease() const { return ole32AtLastRelease_; }

  // IUnknown, for every interface.
  STDMETHODIMP QueryInterface(REFIID id, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IGraphBuilder
  STDMETHODIMP AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  STDMETHODIMP RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
  STDMETHODIMP FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  STDMETHODIMP ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP Reconnect(IPin*) override { return E_NOTIMPL; }
  STDMETHODIMP Disconnect(IPin*) override { return E_NOTIMPL; }
  STDMETHODIMP SetDefaultSyncSource() override { return E_NOTIMPL; }
  STDMETHODIMP Connect(IPin*, IPin*) override { return E_NOTIMPL; }
  STDMETHODIMP Render(IPin*) override { return E_NOTIMPL; }
  STDMETHODIMP RenderFile(LPCWSTR file, LPCWSTR playList) override;
  STDMETHODIMP AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  STDMETHODIMP SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
  STDMETHODIMP Abort() override { return E_NOTIMPL; }
  STDMETHODIMP ShouldOperationContinue() override { return E_NOTIMPL; }
  // IDispatch, shared by IMediaControl and IBasicAudio.
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }
  // IMediaControl
  STDMETHODIMP Run() override { return Control(); }
  STDMETHODIMP Pause() override { return Control(); }
  STDMETHODIMP Stop() override { return Control(); }
  STDMETHODIMP GetState(LONG, OAFilterState* state) override;
  STDMETHODIMP RenderFile(BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP AddSourceFilter(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_FilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_RegFilterCollection(IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP StopWhenReady() override { return E_NOTIMPL; }
  // IMediaSeeking: a movie of one second that stays at its start.
  STDMETHODIMP GetCapabilities(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP CheckCapabilities(DWORD*) override { return E_NOTIMPL; }
  STDMETHODIMP IsFormatSupported(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryPreferredFormat(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTimeFormat(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP IsUsingTimeFormat(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP SetTimeFormat(const GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG*, const GUID*, LONGLONG, const GUID*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP SetPositions(LONGLONG*, DWORD, LONGLONG*, DWORD) override { return S_OK; }
  STDMETHODIMP GetPositions(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP GetAvailable(LONGLONG*, LONGLONG*) override { return E_NOTIMPL; }
  STDMETHODIMP SetRate(double) override { return E_NOTIMPL; }
  STDMETHODIMP GetRate(double*) override { return E_NOTIMPL; }
  STDMETHODIMP GetPreroll(LONGLONG*) override { return E_NOTIMPL; }
  // IBasicAudio
  STDMETHODIMP put_Volume(LONG) override { return S_OK; }
  STDMETHODIMP get_Volume(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Balance(LONG) override { return S_OK; }
  STDMETHODIMP get_Balance(LONG*) override { return E_NOTIMPL; }

 private:
  HRESULT Control();
  void Hold();
  void ConnectRenderer();
  void LetGoOfFilters();

  StandInGraphPlan plan_;
  HANDLE letGo_;
  volatile LONG references_ = 0;
  volatile LONG renderCalls_ = 0;
  volatile HRESULT connected_ = E_PENDING;
  wchar_t renderedPath_[MAX_PATH] = {};
  volatile bool ole32AtLastRelease_ = false;
  IBaseFilter* renderer_ = nullptr;
  // Only a pin for the renderer's input to be connected to.
  MovieRenderer* upstream_ = nullptr;
};

// While it lives, CoCreateInstance of the filter graph's class on this
// thread's apartment hands out the graph. COM must be running on the thread.
class StandInGraphRegistration {
 public:
  explicit StandInGraphRegistration(StandInGraph* graph);
  ~StandInGraphRegistration();
  StandInGraphRegistration(const StandInGraphRegistration&) = delete;
  StandInGraphRegistration& operator=(const StandInGraphRegistration&) = delete;
  bool Registered() const { return registered_; }

 private:
  class Factory;
  Factory* factory_;
  DWORD cookie_ = 0;
  bool registered_ = false;
};

#endif
