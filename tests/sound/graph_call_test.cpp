#include "sound/graph_call.h"

#include <vfwmsgs.h>

#include <gtest/gtest.h>

namespace {

// Waits that end on an event the test sets, bounded only so that a broken
// call cannot hang the run; none of them is expected to run out.
constexpr DWORD kStuckMs = 30000;
// How long a given-up call is watched for being deleted while its GiveUp
// still runs. Nothing is supposed to happen in it: a correct call thread
// waits for the decision, so this wait always runs out.
constexpr DWORD kWatchedMs = 500;
constexpr DWORD kLimitMs = 50;
// What the stand-in's Run returns, seen by the caller only when it does not
// give the call up.
constexpr HRESULT kRunResult = S_FALSE;

// What the test sees of a stand-in call; it outlives the call, which the
// call thread may delete.
struct Probe {
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE returned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE deleted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  DWORD runThread = 0;
  DWORD deletingThread = 0;
  int giveUps = 0;
  bool returnedAtGiveUp = false;
  bool deletedDuringGiveUp = false;
  ~Probe() {
    CloseHandle(started);
    CloseHandle(release);
    CloseHandle(returned);
    CloseHandle(deleted);
  }
};

enum class Order {
  kReturnsJustBeforeTheDecision,  // Run returns, and its thread ends, once the limit has passed
  kReturnsJustAfterTheDecision,   // Run is let go by the give-up itself
};

// A call whose Run blocks until the test lets it go, so it always outlasts
// the limit; the test lets it go on one side or the other of the caller's
// decision to give it up.
class StandInCall : public GraphCall {
 public:
  StandInCall(Probe* probe, Order order) : probe_(probe), order_(order) {}
  ~StandInCall() override {
    probe_->deletingThread = GetCurrentThreadId();
    SetEvent(probe_->deleted);
  }
  HRESULT Run() override {
    probe_->runThread = GetCurrentThreadId();
    SetEvent(probe_->started);
    WaitForSingleObject(probe_->release, kStuckMs);
    SetEvent(probe_->returned);
    return kRunResult;
  }
  void LimitPassed() override {
    if (order_ != Order::kReturnsJustBeforeTheDecision) return;
    // Let Run go and wait until its thread has ended: it has marked its
    // return and let go of the call before the caller decides. On a busy
    // machine the limit can pass before the thread has even reached Run, so
    // that is waited for first.
    WaitForSingleObject(probe_->started, kStuckMs);
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, probe_->runThread);
    SetEvent(probe_->release);
    if (thread) {
      WaitForSingleObject(thread, kStuckMs);
      CloseHandle(thread);
    }
  }
  void GiveUp() override {
    // The call may be deleted under a wrong caller while this runs: only the
    // probe, which the test keeps, is touched from here on.
    Probe* probe = probe_;
    ++probe->giveUps;
    probe->returnedAtGiveUp = WaitForSingleObject(probe->returned, 0) == WAIT_OBJECT_0;
    if (order_ != Order::kReturnsJustAfterTheDecision) return;
    SetEvent(probe->release);
    WaitForSingleObject(probe->returned, kStuckMs);
    probe->deletedDuringGiveUp = WaitForSingleObject(probe->deleted, kWatchedMs) == WAIT_OBJECT_0;
  }

 private:
  Probe* probe_;
  Order order_;
};

// A call that returns just after the limit is given up only if it has not
// returned by the time the caller decides: in both orders, deterministically.
// Returned before the decision, its result stands and it is not given up;
// returned after, it is given up, and the call thread deletes it (with what
// it took over) once Run has returned, never while GiveUp runs.
TEST(GraphCallTest, ACallIsGivenUpOnlyWhileItsRunStillRuns) {
  const struct {
    const char* name;
    Order order;
    HRESULT result;
    int giveUps;
    bool deletedOnTheCallThread;
  } cases[] = {
      {"returns just before the decision", Order::kReturnsJustBeforeTheDecision, kRunResult, 0,
       false},
      {"returns just after the decision", Order::kReturnsJustAfterTheDecision, VFW_E_TIMEOUT, 1,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    const HRESULT result = RunGraphCallWithin(new StandInCall(&probe, c.order), kLimitMs);
    // Whoever lets go last deletes the call; in the first order that is the
    // caller, before it returns.
    ASSERT_EQ(WaitForSingleObject(probe.deleted, kStuckMs), WAIT_OBJECT_0) << "never deleted";
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(probe.giveUps, c.giveUps);
    EXPECT_FALSE(probe.returnedAtGiveUp) << "given up after Run had returned";
    EXPECT_FALSE(probe.deletedDuringGiveUp) << "deleted while GiveUp ran";
    EXPECT_EQ(probe.deletingThread == probe.runThread, c.deletedOnTheCallThread)
        << "deleted on " << (probe.deletingThread == probe.runThread ? "the call's" : "the caller's")
        << " thread";
  }
}

}  // namespace
