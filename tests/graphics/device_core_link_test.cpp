// The link between the graphics core and the device layer: the layer calls
// its hooks without a check, so start-up links every one and refuses to go
// on when one is left null.
#include "graphics/device_core_link.h"

#include <string.h>

#include <gtest/gtest.h>

#include "direct3d9/core_inputs.h"

namespace {

constexpr int kHookCount = sizeof(DeviceCoreHooks) / sizeof(void (*)());

class DeviceCoreLinkTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetDeviceCoreInputs(); }
};

TEST_F(DeviceCoreLinkTest, LinkingLeavesNoHookNull) {
  ResetDeviceCoreInputs();
  EXPECT_EQ(CountUnlinkedDeviceCoreHooks(), kHookCount);
  EXPECT_EQ(LinkDeviceCoreHooks(), 0);
  EXPECT_EQ(CountUnlinkedDeviceCoreHooks(), 0);
}

// Each entry in turn is left null: the check that start-up relies on must
// see every one of them, not only the ones it happens to list.
TEST_F(DeviceCoreLinkTest, EachHookLeftNullIsCounted) {
  ASSERT_EQ(LinkDeviceCoreHooks(), 0);
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  const DeviceCoreHooks linked = hooks;
  auto* bytes = reinterpret_cast<unsigned char*>(&hooks);
  for (int entry = 0; entry < kHookCount; ++entry) {
    memset(bytes + entry * sizeof(void (*)()), 0, sizeof(void (*)()));
    EXPECT_EQ(CountUnlinkedDeviceCoreHooks(), 1) << "entry " << entry;
    hooks = linked;
  }
}

}  // namespace
