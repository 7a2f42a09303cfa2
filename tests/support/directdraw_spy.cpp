// The table of calls is reached as the C interface of ddraw.h lays it out.
#define CINTERFACE
#include "support/directdraw_spy.h"

#include <ddraw.h>

#include <cstring>

#include "graphics/presentation.h"
#include "system/system_state.h"

namespace {

using CreateInstance = decltype(Ole32Functions::CoCreateInstance);

// The spy alive now, read by SpySetCooperativeLevel; being a single global, it allows one spy at a
// time.
DirectDrawSpy* spy = nullptr;
CreateInstance realCreate = nullptr;
// The table of the first IDirectDraw7 seen, copied once into spiedCalls; every later object is
// given that same copy, so its passed-on calls go to the first object's entries.
const IDirectDraw7Vtbl* ownCalls = nullptr;
IDirectDraw7Vtbl spiedCalls;

HRESULT WINAPI SpySetCooperativeLevel(IDirectDraw7* object, HWND window, DWORD flags) {
  spy->levels.push_back({window, flags});
  return ownCalls->SetCooperativeLevel(object, window, flags);
}

HRESULT WINAPI SpyCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context,
                                 REFIID interfaceId, void** object) {
  const HRESULT hr = realCreate(classId, outer, context, interfaceId, object);
  // Failed creations and interfaces other than IDirectDraw7 come back untouched.
  if (FAILED(hr) || !*object || !IsEqualGUID(interfaceId, IID_IDirectDraw7)) return hr;
  auto* directDraw = static_cast<IDirectDraw7*>(*object);
  // The destructor never clears ownCalls, so the copy is made once per process and later spies
  // reuse it.
  if (!ownCalls) {
    ownCalls = directDraw->lpVtbl;
    std::memcpy(&spiedCalls, ownCalls, sizeof spiedCalls);
    spiedCalls.SetCooperativeLevel = SpySetCooperativeLevel;
  }
  directDraw->lpVtbl = &spiedCalls;
  return hr;
}

}  // namespace

DirectDrawSpy::DirectDrawSpy() {
  CreateInstance& create = GetSystemState().dlls.ole32.CoCreateInstance;
  realCreate_ = reinterpret_cast<void*>(create);
  realCreate = create;
  create = SpyCreateInstance;
  spy = this;
}

DirectDrawSpy::~DirectDrawSpy() {
  GetSystemState().dlls.ole32.CoCreateInstance = reinterpret_cast<CreateInstance>(realCreate_);
  // The object still alive keeps its own table; those released took theirs
  // from the copy, which stays.
  IDirectDraw7* current = GetDirectDrawObject();
  // Only an object still holding the copy is switched back.
  if (current && current->lpVtbl == &spiedCalls) current->lpVtbl = const_cast<IDirectDraw7Vtbl*>(ownCalls);
  spy = nullptr;
}
