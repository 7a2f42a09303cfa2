#include "sound/graph_call.h"

#include <strmif.h>
#include <vfwmsgs.h>

#include <new>

#include "system/system_state.h"

namespace {

// What the two threads share; the last to let go frees it and the call.
struct SharedCall {
  GraphCall* call;
  HRESULT result;
  LONG holders;
};

void LetGo(SharedCall* shared) {
  if (InterlockedDecrement(&shared->holders) != 0) return;
  delete shared->call;
  delete shared;
}

DWORD WINAPI GraphCallThread(void* argument) {
  auto* shared = static_cast<SharedCall*>(argument);
  // The graph makes the filters it needs through COM on this thread.
  const Ole32Functions& ole32 = GetSystemState().dlls.ole32;
  const bool com = ole32.CoInitialize && SUCCEEDED(ole32.CoInitialize(nullptr));
  shared->result = shared->call->Run();
  LetGo(shared);
  if (com && ole32.CoUninitialize) ole32.CoUninitialize();
  return 0;
}

}  // namespace

HRESULT RunGraphCallWithin(GraphCall* call, DWORD limitMs) {
  auto* shared = new (std::nothrow) SharedCall{call, E_FAIL, 2};
  if (!shared) {
    delete call;
    return E_OUTOFMEMORY;
  }
  HANDLE thread = CreateThread(nullptr, 0, GraphCallThread, shared, 0, nullptr);
  if (!thread) {
    shared->holders = 1;
    LetGo(shared);
    return E_OUTOFMEMORY;
  }
  const bool ended = WaitForSingleObject(thread, limitMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!ended) call->GiveUp();
  const HRESULT result = ended ? shared->result : VFW_E_TIMEOUT;
  LetGo(shared);
  return result;
}
