// The back-buffer lock probe's decision from the two times of its last pass.
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "direct3d9/device_life.h"
#include "support/log_capture.h"

namespace {

// The lock is chosen only when both times were measured and the lock took
// less (a signed 64-bit comparison); the times are logged as their low 32
// bits.
struct LockProbeCase {
  const char* name;
  int64_t lockTime, copyTime;
  int chosen;
  const char* logged;
};

const LockProbeCase kCases[] = {
    {"no lock", -1, 40, 0, "バックバッファロックはロックできません\r\n"},
    {"no copy", 40, -1, 0, "バックバッファロックはロックできません\r\n"},
    {"lock faster", 30, 120, 1,
     "バックバッファロック転送の時間:30nsec  一時的な描画可能バッファを使用した転送の時間:120nsec\r\n"
     "#:バックバッファロックを使用します\r\n"},
    {"equal", 50, 50, 0,
     "バックバッファロック転送の時間:50nsec  一時的な描画可能バッファを使用した転送の時間:50nsec\r\n"
     "#:バックバッファロックを使用しません\r\n"},
    {"copy faster", 151541, 314, 0,
     "バックバッファロック転送の時間:151541nsec  一時的な描画可能バッファを使用した転送の時間:314nsec\r\n"
     "#:バックバッファロックを使用しません\r\n"},
    // 2^32 + 1 is logged as 1 but still loses to 2.
    {"lock beyond 32 bits", 0x100000001LL, 2, 0,
     "バックバッファロック転送の時間:1nsec  一時的な描画可能バッファを使用した転送の時間:2nsec\r\n"
     "#:バックバッファロックを使用しません\r\n"},
};

TEST(ScreenLockTest, TheProbeChoosesTheLockOnlyWhenItWasMeasuredFaster) {
  for (const LockProbeCase& c : kCases) {
    LogCapture log;
    EXPECT_EQ(ChooseBackBufferLock(c.lockTime, c.copyTime), c.chosen) << c.name;
    EXPECT_EQ(log.ReadNormalized(), std::string("#:") + c.logged) << c.name;
  }
}

}  // namespace
