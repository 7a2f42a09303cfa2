// A call into a filter graph that may never return: the platform's graph
// can wait for ever inside Render or RenderFile on data cut in its headers
// (under Wine, on a busy machine, its parser and the graph then wait for
// each other). The call runs on a thread of its own and its caller waits
// for it within a limit; a call given up is left to end, if ever, on that
// thread, which then frees it with whatever it holds.
#ifndef OMBREL_SOUND_GRAPH_CALL_H
#define OMBREL_SOUND_GRAPH_CALL_H

#include <windows.h>

class GraphCall {
 public:
  virtual ~GraphCall() = default;
  // On the call's own thread, with COM initialised there.
  virtual HRESULT Run() = 0;
  // On the caller's thread once the limit has passed, before the caller
  // decides whether to give the call up: Run may still return meanwhile.
  virtual void LimitPassed() {}
  // On the caller's thread once the limit has passed, only while Run has
  // not returned, and before the call thread can go on past Run: the call
  // takes over what Run may still read, so that the caller's clean-up does
  // not free it under the running call. The call thread deletes a call
  // given up once Run returns.
  virtual void GiveUp() {}
};

// Runs call->Run() on a new thread and waits at most limitMs: its result,
// also when Run returns after the limit but before the caller gives it up;
// VFW_E_TIMEOUT when the call was given up; E_OUTOFMEMORY when no thread
// could be made. Takes the call, which the last of the two threads to let
// go of it deletes (the call thread, for a call given up).
HRESULT RunGraphCallWithin(GraphCall* call, DWORD limitMs);

// A call thread, given up or not, may still run the graph (and the library's
// filters in it, which call COM through the bound ole32 functions) after its
// caller has returned. Ending the library waits for them within limitMs
// (true when none is left) and keeps ole32 bound while one still runs.
bool AwaitGraphCallThreads(DWORD limitMs);
bool GraphCallThreadsRunning();

#endif
