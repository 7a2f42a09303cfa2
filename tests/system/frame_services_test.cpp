/*
 * Checks the frame-service list: each service is registered with a set of time flags, and
 * RunFrameServices calls, in registration order, those whose flags share a bit with the mask it is
 * given, while the shared string calls records which ran.
 */
#include "system/frame_services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string calls;

int ServiceA() { calls += 'a'; return 0; }
int ServiceB() { calls += 'b'; return 0; }
int ServiceC() { calls += 'c'; return 0; }

class FrameServicesTest : public ::testing::Test {
 protected:
  // Clearing both before and after keeps the list, which outlives each test, from carrying
  // registrations from one test into the next.
  void SetUp() override { ClearFrameServices(); }
  void TearDown() override { ClearFrameServices(); }
};

TEST_F(FrameServicesTest, ServicesRunInTheOrderRegisteredAtTheirOwnTimes) {
  ASSERT_EQ(RegisterFrameService(ServiceA, kEveryPass), 0);
  ASSERT_EQ(RegisterFrameService(ServiceB, kEveryPass | kWhileInactive), 0);
  ASSERT_EQ(RegisterFrameService(ServiceC, kWhileInactive), 0);
  struct Case {
    int times;
    const char* expected;
  };
  for (const Case c : {Case{kEveryPass, "ab"}, Case{kWhileInactive, "bc"},
                       Case{kEveryPass | kWhileInactive, "abc"}, Case{0, ""}}) {
    calls.clear();
    RunFrameServices(c.times);
    EXPECT_EQ(calls, c.expected) << c.times;
  }
  ClearFrameServices();
  calls.clear();
  RunFrameServices(kEveryPass | kWhileInactive);
  EXPECT_EQ(calls, "");
  EXPECT_EQ(FrameServiceCount(), 0);
}

TEST_F(FrameServicesTest, ListRefusesAServicePastItsLimit) {
  // Fills the list exactly to kFrameServiceLimit; the refused extra must neither join the run nor
  // displace any of them.
  for (int i = 0; i < kFrameServiceLimit; ++i) {
    ASSERT_EQ(RegisterFrameService(ServiceA, kEveryPass), 0) << i;
  }
  EXPECT_EQ(RegisterFrameService(ServiceB, kEveryPass), -1);
  calls.clear();
  RunFrameServices(kEveryPass);
  EXPECT_EQ(calls, std::string(kFrameServiceLimit, 'a'));
}

}  // namespace
