#include "sound/graph_call.h"

#include <strmif.h>
#include <vfwmsgs.h>

#include <new>

#include "system/system_state.h"

namespace {

// Call threads started and not yet ended; each thread counts itself out
// only after its last use of COM and of the bound ole32 functions.
volatile LONG runningCallThreads = 0;

// How often the end of the library looks again for call threads left.
constexpr DWORD kAwaitStepMs = 2;

// What the two threads share; the last to let go frees it, and the call
// unless the call thread freed that before. Whether the call is given up is
// decided under the interlock against the call thread's marking that Run
// has returned: the caller gives up only a call whose Run still runs, and
// gives it up before the call thread can see the decision, so that a call
// given up is freed by the call thread, after Run, with all it took over.
struct SharedCall {
  GraphCall* call;
  HRESULT result;
  LONG holders;
  CRITICAL_SECTION interlock;
  bool returned;
  bool givenUp;
};

SharedCall* NewSharedCall(GraphCall* call) {
  auto* shared = new (std::nothrow) SharedCall{call, E_FAIL, 2, {}, false, false};
  if (shared) InitializeCriticalSection(&shared->interlock);
  return shared;
}

// Each thread lets go only after it has left the interlock, so the last
// one deletes an interlock that no thread is in.
void LetGo(SharedCall* shared) {
  if (InterlockedDecrement(&shared->holders) != 0) return;
  DeleteCriticalSection(&shared->interlock);
  delete shared->call;
  delete shared;
}

DWORD WINAPI GraphCallThread(void* argument) {
  auto* shared = static_cast<SharedCall*>(argument);
  // The graph makes the filters it needs through COM on this thread.
  const Ole32Functions& ole32 = GetSystemState().dlls.ole32;
  const bool com = ole32.CoInitialize && SUCCEEDED(ole32.CoInitialize(nullptr));
  const HRESULT result = shared->call->Run();
  EnterCriticalSection(&shared->interlock);
  shared->result = result;
  shared->returned = true;
  const bool givenUp = shared->givenUp;
  LeaveCriticalSection(&shared->interlock);
  if (givenUp) {
    delete shared->call;
    shared->call = nullptr;
  }
  LetGo(shared);
  if (com && ole32.CoUninitialize) ole32.CoUninitialize();
  InterlockedDecrement(&runningCallThreads);
  return 0;
}

}  // namespace

HRESULT RunGraphCallWithin(GraphCall* call, DWORD limitMs) {
  SharedCall* shared = NewSharedCall(call);
  if (!shared) {
    delete call;
    return E_OUTOFMEMORY;
  }
  InterlockedIncrement(&runningCallThreads);
  HANDLE thread = CreateThread(nullptr, 0, GraphCallThread, shared, 0, nullptr);
  if (!thread) {
    InterlockedDecrement(&runningCallThreads);
    shared->holders = 1;
    LetGo(shared);
    return E_OUTOFMEMORY;
  }
  const bool ended = WaitForSingleObject(thread, limitMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  if (!ended) call->LimitPassed();
  EnterCriticalSection(&shared->interlock);
  // Run may have returned since the wait ended: its result stands then.
  const bool givingUp = !shared->returned;
  if (givingUp) {
    call->GiveUp();
    shared->givenUp = true;
  }
  const HRESULT result = givingUp ? VFW_E_TIMEOUT : shared->result;
  LeaveCriticalSection(&shared->interlock);
  LetGo(shared);
  return result;
}

bool GraphCallThreadsRunning() {
  return InterlockedCompareExchange(&runningCallThreads, 0, 0) != 0;
}

bool AwaitGraphCallThreads(DWORD limitMs) {
  const DWORD start = GetTickCount();
  while (GraphCallThreadsRunning()) {
    if (GetTickCount() - start >= limitMs) return false;
    Sleep(kAwaitStepMs);
  }
  return true;
}
