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
  // On the caller's thread once the limit has passed and before the caller
  // lets go: the call takes over what Run may still read, so that the
  // caller's clean-up does not free it under the running call.
  virtual void GiveUp() {}
};

// Runs call->Run() on a new thread and waits at most limitMs: its result,
// VFW_E_TIMEOUT when it has not returned by then, E_OUTOFMEMORY when no
// thread could be made. Takes the call, which the last of the two threads
// to let go of it deletes.
HRESULT RunGraphCallWithin(GraphCall* call, DWORD limitMs);

#endif
