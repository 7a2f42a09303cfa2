/*
 * Checks the battle's rules apart from any drawing: the damage formulas and trace texts, the
 * action queue's due-time order and lock countdown, the gauge's speed periods, a CEnemy's
 * per-frame poses, damage numbers and vanishing, and the random choice of a living member or
 * enemy. The random tests seed the game's generator and an independent twin with the same seed.
 * The twin confirms the expected words, and each table assumes one word per call, so the order of
 * calls inside each loop matters.
 */
#include <limits.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BattleAction.h"
#include "CActionList.h"
#include "CEnemy.h"
#include "CPlayerParty.h"
#include "game_fixture.h"
#include "system/random.h"

namespace {

TEST(BattleRulesTest, DamageIsAttackLessHalfTheDefence) {
  // Halving truncates toward zero: 7 against -3 halves the defence to -1 and gives 8. Results stay
  // within 0..INT_MAX, as the INT_MAX and INT_MIN rows show.
  const struct {
    int attack, defence, damage;
  } cases[] = {{10, 21, 0}, {10, 5, 8},        {10, 4, 8},       {0, 0, 0},
               {3, 20, 0},  {INT_MAX, INT_MIN, INT_MAX}, {INT_MIN, 0, 0}, {7, -3, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attack << " vs " << c.defence);
    EXPECT_EQ(CalcDamage(c.attack, c.defence), c.damage);
  }
  // 12 less half of 20 is 2, and the third argument 2 halves that to 1. With 1 the difference is
  // kept.
  EXPECT_EQ(CalcEnemyDamage(12, 20, 2), 1);
  EXPECT_EQ(CalcEnemyDamage(11, 20, 2), 0);  // 1 halved
  EXPECT_EQ(CalcEnemyDamage(11, 20, 1), 1);
}

TEST(BattleRulesTest, TraceAndMenuTexts) {
  EXPECT_STREQ(GetActionTypeName(ACTION_ENEMY_SELECT), "敵コマンド選択");
  // Values with no name fall back to a default text rather than failing.
  EXPECT_STREQ(GetActionTypeName(9), "不明");
  EXPECT_STREQ(GetBattleCommandName(CMD_FIGHT), "たたかう");
  EXPECT_STREQ(GetBattleCommandName(CMD_ENEMY_ATTACK), "ふめい");
}

// Fills the queued clock with 0. Push overwrites it with the list's clock.
std::unique_ptr<BattleAction> MakeAction(ActionType type, int delay, int actor) {
  auto action = std::make_unique<BattleAction>();
  *action = BattleAction{type, 0, delay, CMD_FIGHT, actor, 0};
  return action;
}

TEST(ActionListTest, ActionRunsWhenItsDelayHasPassed) {
  CActionList actions;
  actions.clock = 100;
  actions.Push(1, MakeAction(ACTION_ENEMY_SELECT, 30, 0));
  EXPECT_EQ(actions.GetQueue(1).back()->queuedClock, 100u);
  // Due at 100 + 30 = 130, so one tick early returns nothing. So does an empty queue.
  actions.clock = 129;
  EXPECT_EQ(actions.TakeDue(1), nullptr);
  EXPECT_EQ(actions.TakeDue(0), nullptr);
  actions.clock = 130;
  const std::unique_ptr<BattleAction> due = actions.TakeDue(1);
  ASSERT_NE(due, nullptr);
  EXPECT_TRUE(actions.GetQueue(1).empty());
}

TEST(ActionListTest, EarliestDueAtTheBackAndTiesRunLastPushedFirst) {
  CActionList actions;
  actions.Push(1, MakeAction(ACTION_ENEMY_SELECT, 30, 0));
  actions.Push(1, MakeAction(ACTION_ENEMY_SELECT, 30, 1));
  actions.clock = 10;
  actions.Push(1, MakeAction(ACTION_ENEMY_EXEC, 60, 2));
  actions.Push(1, MakeAction(ACTION_ENEMY_SELECT, 5, 3));
  // Due times are 30, 30, 70 and 15. That gives 3 first, then the tied pair with 1, the later
  // push, ahead of 0, and 2 last.
  actions.clock = 1000;
  std::vector<int> order;
  while (std::unique_ptr<BattleAction> a = actions.TakeDue(1)) order.push_back(a->actor);
  EXPECT_EQ(order, (std::vector<int>{3, 1, 0, 2}));
  // The action due at 60 sorts before the one due at 40 (10 + 30), which keeps the earliest at the
  // back.
  EXPECT_TRUE(CompareActionTime(BattleAction{ACTION_PLAYER_EXEC, 0, 60},
                                BattleAction{ACTION_PLAYER_EXEC, 10, 30}));
}

TEST(ActionListTest, LockCountdownClearsOnTheFrameItRunsOut) {
  CActionList actions;
  actions.Push(0, MakeAction(ACTION_PLAYER_EXEC, 60, 0));
  actions.lockCountdown = 2;
  // Goes from 2 to 1 with false, reaches 0 with true, and then stays false at 0.
  EXPECT_FALSE(actions.StepLockCountdown());
  EXPECT_TRUE(actions.StepLockCountdown());
  EXPECT_FALSE(actions.StepLockCountdown());
  actions.Clear();
  EXPECT_TRUE(actions.GetQueue(0).empty());
}

TEST(BattleRulesTest, GaugeStepsBySpeedSetting) {
  const struct {
    int speed, period;
  } periods[] = {{0, 6}, {1, 10}, {2, 2}, {3, 1}, {4, 1}, {5, 6}, {-1, 6}};
  for (const auto& p : periods) EXPECT_EQ(AtbGaugePeriod(p.speed), p.period);
  EXPECT_EQ(StepAtbGauge(99, 7, 4), 100);
  EXPECT_EQ(StepAtbGauge(50, 7, 4), 52);
  EXPECT_EQ(StepAtbGauge(50, 7, 0), 50);
  // Results are capped at 100, and a value already above 100 comes back as 100.
  EXPECT_EQ(StepAtbGauge(150, 12, 0), 100);
}

class EnemyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enemy.values.hp = enemy.values.maxHp = 50;
    enemy.x = 100;
    enemy.y = 40;
    enemy.pictureWidth = 64;
    enemy.pictureHeight = 48;
  }
  // The enemy's own damage number while it shows: "x,y digits colour".
  std::string Number() const {
    const CNumberAnimation& number = enemy.number;
    if (number.visible == 0 || number.digitCount == 0) return "none";
    std::string digits;
    for (int i = 0; i < number.digitCount; ++i) digits += static_cast<char>('0' + number.digits[i]);
    return std::to_string(number.baseX) + "," + std::to_string(number.baseY) + " " + digits +
           (number.colour == ComposeColorCode(96, 255, 96) ? " green" : " white");
  }
  CEnemy enemy;
};

// Speed 0's period is 6, so the 60 points from 40 to 100 take 360 frames, with 99 reached one
// frame before the end.
TEST_F(EnemyTest, DefaultGaugeFillsFromFortyInThreeHundredSixtyFrames) {
  enemy.values.atbGauge = 40;
  for (int frame = 1; frame <= 360; ++frame) {
    enemy.UpdateWithSpeed(0);
    if (frame == 359) {
      EXPECT_EQ(enemy.values.atbGauge, 99);
    }
  }
  EXPECT_EQ(enemy.values.atbGauge, 100);
}

TEST_F(EnemyTest, AttackPoseDarkensOnItsBlinkFrames) {
  enemy.StartPose(ENEMY_POSE_ATTACK, 20, 0, 0);
  std::vector<int> dark;
  for (int i = 0; i < 20; ++i) {
    enemy.UpdateWithSpeed(0);
    if (enemy.darkened) dark.push_back(enemy.poseFrames);
  }
  // These are the frame counts left after each step on which the enemy was dark. At 0 the pose
  // returns to idle and the darkening is cleared.
  EXPECT_EQ(dark, (std::vector<int>{19, 18, 13, 12, 7, 6, 1}));
  EXPECT_EQ(enemy.pose, ENEMY_POSE_IDLE);
  EXPECT_EQ(enemy.darkened, 0);
}

TEST_F(EnemyTest, SlideInMovesTwoPixelsAFrameFromTheLeft) {
  // 48 pixels over 24 frames is 2 per frame. The last update lands exactly on 0 and ends the pose.
  enemy.StartPose(ENEMY_POSE_SLIDE_IN, 24, -48, 0);
  for (int i = 0; i < 23; ++i) enemy.UpdateWithSpeed(0);
  EXPECT_EQ(enemy.offsetX, -2);
  enemy.UpdateWithSpeed(0);
  EXPECT_EQ(enemy.offsetX, 0);
  EXPECT_EQ(enemy.poseFrames, 0);
}

TEST_F(EnemyTest, DamageCentresTheNumberAndClampsHitPoints) {
  EXPECT_EQ(Number(), "none");
  // A 3-digit number on a 64 pixel wide picture starts 20 pixels in, 12
  // above the picture's foot.
  enemy.Damage(123);
  EXPECT_EQ(enemy.values.hp, 0);
  EXPECT_EQ(Number(), "120,76 123 white");
  enemy.Damage(-10);  // a defeated enemy is not healed and shows no new number
  EXPECT_EQ(enemy.values.hp, 0);
  EXPECT_EQ(Number(), "120,76 123 white");

  enemy.values.hp = 45;
  enemy.Damage(-9);
  EXPECT_EQ(enemy.values.hp, 50);
  // The digits look to be 8 pixels wide: one digit starts (64 - 8) / 2 = 28 in, three start 20 in,
  // and eight start at 0. The y value is 40 + 48 - 12 = 76.
  EXPECT_EQ(Number(), "128,76 9 green");
  enemy.Damage(INT_MIN);  // 2147483647 shown by its first eight digits
  EXPECT_EQ(enemy.values.hp, 50);
  EXPECT_EQ(Number(), "100,76 21474836 green");
}

TEST_F(EnemyTest, DefeatedEnemyVanishesAfterItsLastNumber) {
  // The number counts its 50 frames down and is hidden by the update that
  // finds none left; the enemy stays until then.
  enemy.Damage(50);
  // Every frame of the number's countdown must leave the enemy visible. Only the next update hides
  // it.
  for (int frame = 1; frame <= kNumberFrames; ++frame) {
    enemy.UpdateWithSpeed(0);
    ASSERT_TRUE(enemy.CheckVisible()) << frame;
  }
  enemy.UpdateWithSpeed(0);
  EXPECT_FALSE(enemy.CheckVisible());
  EXPECT_EQ(enemy.visible, 0);
}

class TargetTest : public GameDataFixture {
 protected:
  void SetUp() override {
    GameDataFixture::SetUp();
    UseMemberPictures();
  }
};

TEST_F(TargetTest, RandomTargetsAreLivingMembers) {
  WriteTable("lvinfo\\LvInfo001.csv", {"1,0,40,10,12,9,5,4,6,29"});
  CPlayerParty party;
  party.Init();
  CEnemy enemy;
  EXPECT_EQ(enemy.SelectTarget(party), -1);
  for (int i = 0; i < 4; ++i) party.AddMember(1, 1);
  party.SwapMembers(1, 3);
  // The living members are 1, 2 and 3. For example, roll 1274 mod 3 = 2 picks the third of them,
  // member 3.
  party.GetMember(0)->hp = 0;
  // Seed 7's first words, and the roll GetRandomInt(3000) = floor(word * 3001
  // / 2^32) worked out for each; the roll mod 3 picks among the living.
  const struct {
    uint32_t word;
    int roll, target;
  } draws[] = {{0x0159efaau, 15, 1},   {0x068bc937u, 76, 2},   {0x6cbf3800u, 1274, 3},
               {0xdec6db51u, 2611, 2}, {0x1937315cu, 295, 2},  {0xf9a5035au, 2926, 2}};
  SeedRandom(7);
  MersenneTwisterState twin;
  SeedMersenneTwisterState(&twin, 7);
  for (const auto& d : draws) {
    SCOPED_TRACE(d.roll);
    // A mismatch here points at the generator rather than at the targeting rule.
    ASSERT_EQ(NextRandomWordFrom(&twin), d.word);
    EXPECT_EQ(enemy.SelectTarget(party), d.target);
  }
}

TEST(BattleRulesTest, RandomEnemyIsALivingOne) {
  std::vector<std::unique_ptr<CEnemy>> enemies;
  // Ties the ability to choose to hit points above zero. Enemies 1 and 3 live, so an odd roll such
  // as 133 picks 3 and an even roll such as 482 picks 1.
  EXPECT_EQ(GetRandomEnemy(enemies), -1);
  for (int hp : {0, 5, 0, 9}) {
    enemies.push_back(std::make_unique<CEnemy>());
    enemies.back()->values.hp = hp;
  }
  // Seed 11's first words and GetRandomInt(2000) = floor(word * 2001 / 2^32);
  // the roll mod 2 picks enemy 1 or 3.
  const struct {
    uint32_t word;
    int roll, index;
  } draws[] = {{0x111ca23eu, 133, 3}, {0x36312925u, 423, 3}, {0x355a8dc9u, 417, 3},
               {0x3dbf1793u, 482, 1}, {0x46e93882u, 554, 1}, {0x7d8051f2u, 980, 1}};
  SeedRandom(11);
  MersenneTwisterState twin;
  SeedMersenneTwisterState(&twin, 11);
  for (const auto& d : draws) {
    SCOPED_TRACE(d.roll);
    ASSERT_EQ(NextRandomWordFrom(&twin), d.word);
    EXPECT_EQ(GetRandomEnemy(enemies), d.index);
  }
  enemies[1]->values.hp = 0;
  // Negative hit points count as defeated too, so no enemy is left and -1 is returned.
  enemies[3]->values.hp = -4;
  EXPECT_EQ(GetRandomEnemy(enemies), -1);
}

}  // namespace
