/*
 * Tests for the battle sprite pieces, driven one update at a time. CNumberAnimation lays out a
 * value's digits and makes them hop and then hide. CPlayerBattle turns a pose, its frame count and
 * its start offset into a frame index and a horizontal offset per update, and picks a standing
 * frame from its owner's state. The sprite's owner is a CPlayerChar that the fixture attaches
 * before any update.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CNumberAnimation.h"
#include "CPlayerBattle.h"
#include "CPlayerChar.h"

namespace {

using Steps = std::vector<std::pair<int, int>>;

// Every Start and ShowNumber call here passes this colour, and no test checks it.
const ColorCode kWhite = ComposeColorCode(255, 255, 255);

TEST(NumberAnimationTest, DigitsHopTogetherThenRestAndHide) {
  CNumberAnimation number;
  EXPECT_TRUE(number.IsVisible());  // visible from the start, with no digits
  number.Start(100, 60, 305, kWhite);
  // Digits of 305 are laid left to right from baseX 100, eight pixels apart: 100, 108, 116.
  ASSERT_EQ(number.digitCount, 3);
  EXPECT_EQ((std::vector<int>{number.digits[0], number.digits[1], number.digits[2]}),
            (std::vector<int>{3, 0, 5}));
  EXPECT_EQ((std::vector<int>{number.digitX[0], number.digitX[1], number.digitX[2]}),
            (std::vector<int>{100, 108, 116}));
  // Update k places the digits for 51 - k frames left: 60 - trunc(|sin((k - 1)
  // x 3.14159265 / 30) x 20|). Worked out: k = 6 is sin of just under 30
  // degrees, 9.99999... and so 9; k = 16 is 90 degrees, 20; k = 26 just over
  // 150 degrees, 10.000...1 and so 10.
  const std::pair<int, int> heights[] = {{1, 0},   {2, 2},   {6, 9},   {11, 17}, {16, 20},
                                         {21, 17}, {26, 10}, {30, 2},  {31, 0},  {50, 0}};
  std::vector<std::pair<int, int>> seen;
  for (int k = 1; k <= 50; ++k) {
    number.Update();
    // All digits share one height in every frame, so they hop as a block.
    for (int i = 1; i < 3; ++i) ASSERT_EQ(number.digitY[i], number.digitY[0]);
    for (const auto& h : heights) {
      // Only the frames listed in heights are recorded, as the lift above the baseline of 60, so
      // seen matches the table only if each listed frame comes up once and in order.
      if (h.first == k) seen.push_back({k, 60 - number.digitY[0]});
    }
    ASSERT_TRUE(number.IsVisible()) << k;
  }
  EXPECT_EQ(seen, Steps(std::begin(heights), std::end(heights)));
  // Fifty updates use up framesLeft while the number stays shown; only the next update hides it.
  EXPECT_EQ(number.framesLeft, 0);
  number.Update();
  EXPECT_FALSE(number.IsVisible());
  // 45 frames left is update 6 of the table above, whose height is 9.
  EXPECT_EQ(NumberHopHeight(45), 9);
}

// 123456789 has nine digits; only eight are kept, so the eighth digit is 8 at x 0 + 7 × 8 = 56.
TEST(NumberAnimationTest, OnlyTheFirstEightCharactersBecomeDigits) {
  CNumberAnimation number;
  number.Start(0, 0, 123456789, kWhite);
  EXPECT_EQ(number.digitCount, 8);
  EXPECT_EQ(number.digits[7], 8);
  EXPECT_EQ(number.digitX[7], 56);
  // Zero still yields one digit, and a second Start resets framesLeft.
  number.Start(4, 0, 0, kWhite);
  EXPECT_EQ(number.digitCount, 1);
  EXPECT_EQ(number.digits[0], 0);
  EXPECT_EQ(number.framesLeft, kNumberFrames);
}

class PlayerBattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A living owner, so poses end in the standing frame 1 rather than the fallen frame 13.
    member.hp = 10;
    sprite.owner = &member;
    sprite.SetPosition(230, 45);
  }
  // The frame and horizontal offset after each of count updates.
  std::vector<std::pair<int, int>> Run(int count) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < count; ++i) {
      sprite.Update();
      out.push_back({sprite.frameIndex, sprite.offsetX});
    }
    return out;
  }
  CPlayerChar member;
  CPlayerBattle sprite;
};

TEST_F(PlayerBattleTest, SlideInWalksFortyEightPixelsInTwentyFourFrames) {
  sprite.StartPose(POSE_SLIDE_IN, 24, 48, 0);
  const auto steps = Run(24);
  // Counts 23, 22, ...: frames W(c) = 1, 2, 1, 0 by (c / 2) mod 4; -4 on even c.
  const std::vector<std::pair<int, int>> first = {{0, 48}, {0, 44}, {1, 44}, {1, 40},
                                                  {2, 40}, {2, 36}, {1, 36}, {1, 32}};
  // The offset drops 4 on each even count, from 22 down to 0: twelve steps, 48 pixels.
  EXPECT_EQ(Steps(steps.begin(), steps.begin() + 8), first);
  EXPECT_EQ(steps[22], (std::pair<int, int>{1, 4}));  // count 1
  EXPECT_EQ(steps[23], (std::pair<int, int>{1, 0}));  // ended: standing
  EXPECT_EQ(sprite.pose, POSE_IDLE);
}

TEST_F(PlayerBattleTest, AttackWalksThenWindsUpAndStrikes) {
  // Counts 39 to 20 walk from 0 to -40. Frame 4 holds for counts 19 to 10 and frame 5 for 9 to 1.
  // The pose then ends standing at offset 0.
  sprite.StartPose(POSE_ATTACK, 40, 0, 0);
  const auto steps = Run(40);
  EXPECT_EQ(steps[19], (std::pair<int, int>{1, -40}));  // count 20: the walk's end
  EXPECT_EQ(steps[20], (std::pair<int, int>{4, -40}));  // count 19
  EXPECT_EQ(steps[29], (std::pair<int, int>{4, -40}));  // count 10
  EXPECT_EQ(steps[30], (std::pair<int, int>{5, -40}));  // count 9
  EXPECT_EQ(steps[38], (std::pair<int, int>{5, -40}));  // count 1
  EXPECT_EQ(steps[39], (std::pair<int, int>{1, 0}));

  sprite.StartPose(POSE_RETURN, 20, -40, 0);
  const auto back = Run(20);
  // The walk back uses frames 17 and 16 and climbs 4 pixels on each even count, to 0.
  EXPECT_EQ(back[0], (std::pair<int, int>{17, -40}));  // count 19: (19 / 2) mod 4 = 1
  EXPECT_EQ(back[1], (std::pair<int, int>{17, -36}));
  EXPECT_EQ(back[18], (std::pair<int, int>{16, -4}));
  EXPECT_EQ(back[19], (std::pair<int, int>{1, 0}));
}

TEST_F(PlayerBattleTest, HitShakesThenAFallenMemberLies) {
  member.hp = 0;
  // The shake goes 4, then 0, then 2 by count. With hp 0 the end shows frame 13, lying.
  sprite.StartPose(POSE_HIT, 18, 4, 0);
  const auto steps = Run(18);
  for (int i = 0; i < 17; ++i) {
    const int count = 17 - i;
    EXPECT_EQ(steps[i], (std::pair<int, int>{11, count > 12 ? 4 : count >= 7 ? 0 : 2})) << count;
  }
  EXPECT_EQ(steps[17], (std::pair<int, int>{13, 0}));
}

TEST_F(PlayerBattleTest, VictoryAlternatesEveryTwentyFramesWithoutEnd) {
  // -1 frames never ends. The first run of frame 1 is 19 long because the count starts at -2, so
  // 19 + 9 × 20 + 1 makes the 200 updates.
  sprite.StartPose(POSE_VICTORY, -1, 0, 0);
  std::vector<int> runs;  // lengths of the runs of one frame
  int last = -1;
  for (int i = 0; i < 200; ++i) {
    sprite.Update();
    if (sprite.frameIndex != last) runs.push_back(0);
    ++runs.back();
    last = sprite.frameIndex;
    ASSERT_TRUE(sprite.frameIndex == 10 || sprite.frameIndex == 1);
  }
  // Counts -2 to -20 show 1 (their floored place in 40 is 38 to 20), then
  // 20 frames of 10 and 20 of 1 in turn.
  EXPECT_EQ(runs, (std::vector<int>{19, 20, 20, 20, 20, 20, 20, 20, 20, 20, 1}));
  EXPECT_EQ(sprite.pose, POSE_VICTORY);
}

TEST_F(PlayerBattleTest, RunAwayLeavesTheMemberOffTheScreen) {
  sprite.StartPose(POSE_RUN_AWAY, 64, 0, 0);
  const auto steps = Run(64);
  EXPECT_EQ(steps[62], (std::pair<int, int>{16, 124}));  // count 1
  // Unlike the other poses, the offset is not reset at the end; it stays at 128.
  EXPECT_EQ(steps[63], (std::pair<int, int>{1, 128}));   // count 0: the last step, kept
}

TEST_F(PlayerBattleTest, StandingFrameFollowsTheMember) {
  const struct {
    int hp, defending, queued, escape;
    std::vector<int> frames;  // over the first 13 updates
  } cases[] = {
      {10, 0, 0, 0, std::vector<int>(13, 1)},
      {10, 1, 0, 0, std::vector<int>(13, 3)},
      {10, 0, 1, 0, std::vector<int>(13, 3)},
      {0, 1, 0, 0, std::vector<int>(13, 13)},
      {0, 0, 0, 1, std::vector<int>(13, 13)},
      // The run in place by (counter / 6) mod 4: counters 1-5, 6-11, 12-13.
      {10, 0, 0, 1, {16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 16, 16}},
  };
  for (const auto& c : cases) {
    // Packs the four inputs into one number, for example hp 10 with defending gives 10100.
    SCOPED_TRACE(c.hp * 1000 + c.defending * 100 + c.queued * 10 + c.escape);
    // A new sprite per case, while member is shared and overwritten each time.
    CPlayerBattle fresh;
    fresh.owner = &member;
    member.hp = c.hp;
    member.defending = c.defending;
    fresh.queuedAttack = c.queued;
    fresh.escapeAttempt = c.escape;
    // Each case checks that standing resets this offset to 0.
    fresh.offsetX = 7;
    std::vector<int> frames;
    for (int i = 0; i < 13; ++i) {
      fresh.Update();
      frames.push_back(fresh.frameIndex);
    }
    EXPECT_EQ(frames, c.frames);
    // Frame 13 wins whenever hp is 0, even when the member is defending or escaping.
    EXPECT_EQ(fresh.offsetX, 0);
  }
}

TEST_F(PlayerBattleTest, NumberIsCentredOverTheSprite) {
  const struct {
    int value, x;
  } cases[] = {{7, 239}, {42, 235}, {999, 231}, {1234, 228}, {123456789, 212}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    sprite.ShowNumber(c.value, kWhite);
    EXPECT_EQ(sprite.number.baseX, c.x);
    // baseY is 60 for every value, 15 more than the sprite's y of 45.
    EXPECT_EQ(sprite.number.baseY, 60);
  }
}

TEST_F(PlayerBattleTest, GaugeFillTimesBySpeedSetting) {
  // From empty: period 6 (the default) 600 frames, 10: 1000, 2: 200, 1: 100,
  // and setting 4 steps by 2 every frame, 50.
  const struct {
    int speed, frames;
  } cases[] = {{0, 600}, {1, 1000}, {2, 200}, {3, 100}, {4, 50}, {7, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    CPlayerBattle fresh;
    int gauge = 0;
    int frames = 0;
    // The 2000-frame cap ends the loop if a setting never fills the gauge.
    while (gauge < 100 && frames < 2000) {
      fresh.Update();
      gauge = fresh.AddAtbWithSpeed(gauge, c.speed);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
    // At setting 4 a gauge of 99 stops at 100, not 101.
    EXPECT_EQ(fresh.AddAtbWithSpeed(99, 4), 100);
  }
}

}  // namespace
