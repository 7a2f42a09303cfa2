/*
 * Acts as a scripted filter graph for movie tests. The library gets the StandInGraph from
 * CoCreateInstance, through the factory that StandInGraphRegistration registers. It adds its
 * renderer with AddFilter and then calls RenderFile, whose answer and hold come from the plan by
 * call number; on success, the graph connects that renderer to pin 0 of its own upstream renderer
 * with a 24-bit video type. Held calls wait on one manual-reset event that LetGo sets, for at most
 * holdMs. A release never deletes the graph: the library's last release only lets go of the
 * renderer, and the destructor does so again if that never happened.
 */
#include "support/stand_in_graph.h"

#include <amvideo.h>

#include <utility>

#include "sound/dshow_guids.h"
#include "sound/movie_renderer.h"
#include "system/system_state.h"

namespace {

// Seeking times are in units of 100 ns, so this is one second.
constexpr LONGLONG kOneSecond = 10000000;

}  // namespace

// The event is manual-reset and starts unset. Once LetGo sets it, it stays set, so every later
// hold returns at once.
StandInGraph::StandInGraph(StandInGraphPlan plan)
    : plan_(std::move(plan)),
      letGo_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      upstream_(NewMovieRenderer(nullptr, nullptr)) {}

// LetGoOfFilters takes the renderer out by an exchange, so this does nothing if the last release
// already let go.
StandInGraph::~StandInGraph() {
  LetGoOfFilters();
  if (upstream_) upstream_->Release();
  CloseHandle(letGo_);
}

void StandInGraph::LetGo() { SetEvent(letGo_); }

STDMETHODIMP StandInGraph::QueryInterface(REFIID id, void** object) {
  if (!object) return E_POINTER;
  // IUnknown answers through IGraphBuilder, so every IUnknown query gives the same pointer. Each
  // successful query adds a reference, as COM requires.
  if (id == __uuidof(IUnknown) || id == __uuidof(IFilterGraph) || id == __uuidof(IGraphBuilder)) {
    *object = static_cast<IGraphBuilder*>(this);
  } else if (id == __uuidof(IMediaControl)) {
    *object = static_cast<IMediaControl*>(this);
  } else if (id == __uuidof(IMediaSeeking)) {
    *object = static_cast<IMediaSeeking*>(this);
  } else if (id == D_IID_IBasicAudio) {
    *object = static_cast<IBasicAudio*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) StandInGraph::AddRef() { return InterlockedIncrement(&references_); }

// The object is the test's; the library's last release ends the graph, which
// lets go of its filters as the platform's graph does.
STDMETHODIMP_(ULONG) StandInGraph::Release() {
  const LONG left = InterlockedDecrement(&references_);
  if (left == 0) {
    // Records whether the library's ole32 binding still held CoTaskMemFree at that moment.
    ole32AtLastRelease_ = GetSystemState().dlls.ole32.CoTaskMemFree != nullptr;
    LetGoOfFilters();
  }
  return left;
}

void StandInGraph::LetGoOfFilters() {
  // The exchange hands the renderer to one caller only, so a release that races the destructor
  // cannot disconnect or release it twice.
  IBaseFilter* renderer = static_cast<IBaseFilter*>(InterlockedExchangePointer(
      reinterpret_cast<void* volatile*>(&renderer_), nullptr));
  if (!renderer) return;
  IPin* input = nullptr;
  if (SUCCEEDED(renderer->FindPin(L"In", &input)) && input) {
    input->Disconnect();
    input->Release();
  }
  // Leaves the graph before dropping the reference that AddFilter took.
  renderer->JoinFilterGraph(nullptr, nullptr);
  renderer->Release();
}

STDMETHODIMP StandInGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
  // Holds only one filter: a second AddFilter, or a null filter, fails. The reference taken here
  // is dropped in LetGoOfFilters.
  if (!filter || renderer_) return E_FAIL;
  renderer_ = filter;
  renderer_->AddRef();
  return filter->JoinFilterGraph(this, name);
}

// The wait's result is ignored, so a hold that times out simply goes on to answer.
void StandInGraph::Hold() { WaitForSingleObject(letGo_, plan_.holdMs); }

STDMETHODIMP StandInGraph::RenderFile(LPCWSTR file, LPCWSTR) {
  if (file) lstrcpynW(renderedPath_, file, MAX_PATH);
  // Calls are numbered from 0 by an atomic increment, so concurrent calls take different plan
  // entries. With two entries, for example, the third call answers S_OK with no hold.
  const LONG call = InterlockedIncrement(&renderCalls_) - 1;
  const StandInRender render =
      call < static_cast<LONG>(plan_.renders.size()) ? plan_.renders[call] : StandInRender{S_OK, false};
  if (render.held) Hold();
  // Connects after any hold, and only when the answer is a success.
  if (SUCCEEDED(render.answer)) ConnectRenderer();
  return render.answer;
}

// Connects the renderer's input with 24-bit frames of the stand-in's size:
// the renderer makes its frame buffer for them.
void StandInGraph::ConnectRenderer() {
  IPin* input = nullptr;
  // Any missing piece records E_FAIL, so Connected() shows that no connection was made.
  if (!renderer_ || !upstream_ || FAILED(renderer_->FindPin(L"In", &input)) || !input) {
    connected_ = E_FAIL;
    return;
  }
  VIDEOINFOHEADER info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kStandInFrameWidth;
  info.bmiHeader.biHeight = kStandInFrameHeight;
  info.bmiHeader.biBitCount = 24;
  AM_MEDIA_TYPE type = {};
  type.majortype = D_MEDIATYPE_Video;
  type.subtype = D_MEDIASUBTYPE_RGB24;
  type.formattype = D_FORMAT_VideoInfo;
  type.cbFormat = sizeof info;
  type.pbFormat = reinterpret_cast<BYTE*>(&info);
  // connected_ takes the renderer's own answer to the connection.
  connected_ = input->ReceiveConnection(upstream_->GetPin(0), &type);
  input->Release();
}

HRESULT StandInGraph::Control() {
  if (plan_.controlsHeld) Hold();
  return S_OK;
}

STDMETHODIMP StandInGraph::GetState(LONG, OAFilterState* state) {
  if (!state) return E_POINTER;
  *state = State_Stopped;
  return S_OK;
}

STDMETHODIMP StandInGraph::GetDuration(LONGLONG* duration) {
  if (!duration) return E_POINTER;
  *duration = kOneSecond;
  return S_OK;
}

STDMETHODIMP StandInGraph::GetStopPosition(LONGLONG* stop) {
  if (!stop) return E_POINTER;
  *stop = kOneSecond;
  return S_OK;
}

STDMETHODIMP StandInGraph::GetCurrentPosition(LONGLONG* current) {
  if (!current) return E_POINTER;
  *current = 0;
  return S_OK;
}

class StandInGraphRegistration::Factory final : public IClassFactory {
 public:
  explicit Factory(StandInGraph* graph) : graph_(graph) {}
  STDMETHODIMP QueryInterface(REFIID id, void** object) override {
    if (!object) return E_POINTER;
    if (id != __uuidof(IUnknown) && id != __uuidof(IClassFactory)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  // The registration owns the factory and outlives COM's hold on it.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // Every instance is the one graph; its QueryInterface adds the caller's reference.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID id, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return graph_->QueryInterface(id, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }

 private:
  StandInGraph* graph_;
};

namespace {

using RegisterClassObject = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, DWORD, DWORD*);
using RevokeClassObject = HRESULT(WINAPI*)(DWORD);

// The test's own hold on ole32, apart from the library's binding of it.
template <typename Entry>
Entry Ole32Entry(const char* name) {
  // Each entry type has its own static, so the library is loaded once per type and stays loaded.
  static HMODULE ole32 = LoadLibraryA("ole32.dll");
  return ole32 ? reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(ole32, name)))
               : nullptr;
}

}  // namespace

StandInGraphRegistration::StandInGraphRegistration(StandInGraph* graph)
    : factory_(new Factory(graph)) {
  const auto registerObject = Ole32Entry<RegisterClassObject>("CoRegisterClassObject");
  // Registered only when the entry was found and the call succeeded; cookie_ means something only
  // then.
  registered_ = registerObject &&
                SUCCEEDED(registerObject(D_CLSID_FilterGraph, factory_, CLSCTX_INPROC_SERVER,
                                         REGCLS_MULTIPLEUSE, &cookie_));
}

StandInGraphRegistration::~StandInGraphRegistration() {
  const auto revoke = Ole32Entry<RevokeClassObject>("CoRevokeClassObject");
  // The factory is deleted only after its registration is revoked.
  if (registered_ && revoke) revoke(cookie_);
  delete factory_;
}
