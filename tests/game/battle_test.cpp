// Whole battles run through the game object, frame by frame, with small
// tables, fixed settings and a seeded generator: the timeline of the
// attacks, the queues, the rewards and the three ways a battle ends.
#include "CBattle.h"

#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CGame.h"
#include "Ombrel.h"
#include "game_fixture.h"
#include "stdout_capture.h"

namespace {

// id,name,column 3,HP,MP,gauge,attack,defence,3 battle values,6 attributes,
// money,EXP,9 more
std::string EnemyRow(int id, const char* name, int hp, int gauge, int attack, int defence,
                     int money, int exp) {
  char row[256];
  snprintf(row, sizeof row, "%d,%s,3,%d,4,%d,%d,%d,8,9,10,1,2,3,4,5,6,%d,%d,0,0,0,0,0,0,0,0,0", id,
           name, hp, gauge, attack, defence, money, exp);
  return row;
}

// With seed 10 the first two choices of an enemy's target among two members
// both fall on the first member.
constexpr unsigned kOgresTakeTheFirstMember = 10;

class BattleTest : public GameDataFixture {
 protected:
  void SetUp() override {
    GameDataFixture::SetUp();
    UseMemberPictures();
    // Level 1: max HP 40, strength 12 (attack), stamina 9 (defence); level 2
    // at 10 EXP.
    WriteTable("lvinfo\\LvInfo001.csv",
               {"1,0,40,10,12,9,5,4,6,29", "2,10,50,12,13,10,6,5,7,30", "3,1000,60,14,14,11,7,6,8,31"});
    WriteTable("lvinfo\\LvInfo002.csv", {"1,0,30,20,8,7,6,9,9,10", "2,10,35,22,9,8,7,9,9,10"});
    WriteTable("lvinfo\\LvInfo003.csv", {"1,0,33,21,8,7,6,9,9,10"});
    WriteTable("lvinfo\\LvInfo004.csv", {"1,0,35,22,8,7,6,9,9,10"});
    // Party 1: the slime at x 40 and the goblin at x 100; party 2: one ogre;
    // party 3: nobody; party 4: the slime alone; party 5: two ogres.
    WriteTable("enemy\\EnemyPartyTable.csv", {"1,two,0,1,3,7,0,0,0,0,0,0,0,0,0,0,0,0",
                                              "2,ogre,0,2,9,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                              "3,none,0,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                              "4,slime,0,2,3,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                              "5,ogres,0,1,9,9,0,0,0,0,0,0,0,0,0,0,0,0"});
    WriteTable("enemy\\ArrangeTable.csv", {"1,2,40,60,100,60,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                           "2,1,60,60,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"});
    WriteTable("enemy\\EnemyTable.csv", {EnemyRow(3, "スライム", 20, 40, 11, 10, 5, 7),
                                         EnemyRow(7, "ゴブリン", 7, 40, 13, 4, 9, 8),
                                         EnemyRow(9, "オーガ", 500, 90, 200, 0, 1, 1)});
    WriteSettings("");
    CGame& game = Game();
    game.SetMode();
    game.waitState = WAIT_NONE;
    game.effect.type = EFFECT_NONE;
    game.effect.counter = 0;
    game.party.Init();
    game.party.money = 0;
    // The target cursor keeps its index from one battle to the next.
    game.battle.cursorManager.currentIndex = 0;
    // The menus keep their entry from one battle to the next.
    game.battle.cmdWindow.index = 0;
    game.battle.subWindow.index = 0;
    m_frame = 0;
    m_trace.clear();
  }

  void TearDown() override {
    CGame& game = Game();
    game.battle.Release();
    game.party.ClearMembers();
    game.SetMode();
    GameDataFixture::TearDown();
  }

  static CGame& Game() { return *CGame::GetInstance(); }
  static CBattle& Battle() { return Game().battle; }
  static CPlayerChar* Member(int slot) { return Game().party.GetMember(slot); }
  static std::string Name(int slot) { return Member(slot)->name; }

  // Ends the fixture's battle and empties the party, for a table's next case.
  void StartOver() {
    Battle().Release();
    Game().party.ClearMembers();
    Game().SetMode();
    m_frame = 0;
    m_events.clear();
    m_trace.clear();
  }

  // Two members against the ogre of party 2, whose gauge fills from 90 one
  // point a frame; it queues its choice only when its slide-in has ended
  // (frame 24), chooses the first member in frame 54 and attacks in frame
  // 114, while the first member's menu (open from frame 100) waits. Its 200
  // attack fells anyone.
  void StartOgreBattle() {
    WriteSettings("PlayerATBSpeed=3\r\nEnemyATBSpeed=3\r\n");
    SeedRandom(kOgresTakeTheFirstMember);
    StartBattle(2, 2);
    EXPECT_EQ(RunUntil("[オーガ] から [0]へ こうげき"), 54);
    EXPECT_EQ(RunUntil("[ディノ] コマンド入力"), 100);
  }

  // How many frames' traces contain the text.
  int CountFrames(const std::string& text) const {
    int count = 0;
    for (const Event& event : m_events) count += event.trace.find(text) != std::string::npos;
    return count;
  }

  static void WriteSettings(const std::string& battleKeys) {
    WriteFileBytes("fixture\\debug.ini", "[Battle]\r\n" + battleKeys);
  }

  void StartBattle(int members, int enemyParty) {
    CGame& game = Game();
    for (int n = 1; n <= members; ++n) game.party.AddMember(n, n);
    if (members > 0) {
      ASSERT_NE(game.party.GetMember(members - 1), nullptr);
    }
    game.pendingEnemyParty = enemyParty;
    StdoutCapture out;
    game.StartBattle();
    m_trace += out.Take();
  }

  // One frame of the game with the keys held in it; returns its traces.
  std::string Frame(std::initializer_list<int> held = {}) {
    char states[kKeyCount] = {};
    for (int key : held) states[key] = 1;
    CGame& game = Game();
    StdoutCapture out;
    game.keyboard.Update(states);
    game.Update();
    game.Draw();
    const std::string printed = out.Take();
    ++m_frame;
    m_trace += printed;
    if (!printed.empty()) m_events.push_back({m_frame, printed});
    return printed;
  }

  // Runs frames without keys until the trace of one contains the text;
  // returns that frame's number, or -1 after the limit.
  int RunUntil(const std::string& text, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (Frame().find(text) != std::string::npos) return m_frame;
    }
    return -1;
  }

  // The first frame from `from` on whose trace contains the text, -1 if none.
  int FrameOf(const std::string& text, int from = 0) const {
    for (const Event& event : m_events) {
      if (event.frame >= from && event.trace.find(text) != std::string::npos) return event.frame;
    }
    return -1;
  }

  // X on the menu the battle has just opened (it becomes active one frame
  // later), then X on the target under the cursor. Returns the frame of the
  // target's choice.
  int FightFirstTarget() {
    Frame();
    Frame({KEY_X});
    Frame();
    Frame({KEY_X});
    return m_frame;
  }

  // RIGHT opens the sub-menu, its cursor goes to the top and then down to
  // the entry (0 defend, 1 pass, 2 change), and X chooses it. Returns the
  // trace of the frame of X.
  std::string ChooseSubCommand(int entry) {
    std::vector<int> keys = {0, KEY_RIGHT, 0, KEY_UP, 0, KEY_UP, 0};
    for (int i = 0; i < entry; ++i) {
      keys.push_back(KEY_DOWN);
      keys.push_back(0);
    }
    for (int key : keys) {
      if (key == 0) {
        Frame();
      } else {
        Frame({key});
      }
    }
    return Frame({KEY_X});
  }

  struct Event {
    int frame;
    std::string trace;
  };
  ErrorMessageCapture m_errors;  // the fixture has no pictures or music for the battle
  int m_frame = 0;
  std::string m_trace;
  std::vector<Event> m_events;
};

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

TEST_F(BattleTest, ScriptedBattleKeepsItsTimelineAndItsTranscript) {
  // Members fill their gauge one point a frame; enemies keep the default.
  WriteSettings("PlayerATBSpeed=3\r\n");
  SeedRandom(5);
  StartBattle(1, 1);
  CBattle& battle = Battle();
  ASSERT_EQ(battle.enemies.size(), 2u);
  EXPECT_EQ(Game().GetMode(), MODE_BATTLE);
  EXPECT_EQ(battle.phase, PHASE_FIGHT);

  // The member's gauge is full after 100 frames and the menu opens at once.
  EXPECT_EQ(RunUntil("[ディノ] コマンド入力"), 100);
  const int t1 = FightFirstTarget();
  EXPECT_EQ(t1, 104);
  EXPECT_NE(m_trace.find("敵選択完了 → 攻撃実行 [0]"), std::string::npos);
  // Target at t: executed at t + 60, the hit 40 frames later, back 20 frames
  // after it, and the lock cleared 60 frames after that.
  EXPECT_EQ(RunUntil("DoPlayerAction プレーヤ コマンド実行"), t1 + 60);
  // The member's own sprite walks out, hits and walks back.
  const CPlayerBattle& sprite = Member(0)->battle;
  EXPECT_EQ(sprite.pose, POSE_ATTACK);
  EXPECT_EQ(sprite.poseFrames, 40);
  // The rightmost enemy is the first target: 12 - 4 / 2 = 10, shown over it.
  EXPECT_EQ(RunUntil("[ゴブリン]に[10]のダメージ"), t1 + 100);
  EXPECT_EQ(sprite.pose, POSE_RETURN);
  EXPECT_EQ(sprite.poseFrames, 20);
  EXPECT_EQ(sprite.offsetX, -40);
  const CNumberAnimation& goblinsNumber = battle.enemies[1]->number;
  EXPECT_EQ(goblinsNumber.framesLeft, kNumberFrames);
  EXPECT_EQ(goblinsNumber.digitCount, 2);
  EXPECT_EQ(goblinsNumber.digits[0] * 10 + goblinsNumber.digits[1], 10);
  EXPECT_EQ(RunUntil("アクションリストチェック ロック 解除 Actor[0]"), t1 + 120);
  EXPECT_EQ(sprite.pose, POSE_IDLE);
  EXPECT_EQ(RunUntil("SetSomeoneActing [0]"), t1 + 180);
  EXPECT_EQ(battle.enemies[1]->values.hp, 0);

  // The lone member gets the menu again once its gauge has refilled.
  EXPECT_EQ(RunUntil("[ディノ] コマンド入力"), t1 + 120 + 100);
  const int t2 = FightFirstTarget();
  // Both enemies' gauges fill from 40 at frame 360 (one point every 6
  // frames): their selections are due at 390, but the member's attack holds
  // the lock from t2 + 60 to t2 + 180.
  ASSERT_LT(t2 + 60, 390);
  EXPECT_EQ(RunUntil("[スライム]に[7]のダメージ"), t2 + 100);
  // Due at the same frame, the goblin was pushed last and runs first; it has
  // fallen, so its selection does nothing and the slime's follows a frame later.
  const int unlock2 = RunUntil("SetSomeoneActing [0]");
  EXPECT_EQ(unlock2, t2 + 180);
  EXPECT_EQ(FrameOf("DoAction 敵コマンド選択", unlock2), unlock2);
  const int k = 360;
  const int select = RunUntil("[スライム] から [0]へ こうげき");
  EXPECT_EQ(select, unlock2 + 1);
  EXPECT_EQ(RunUntil("DoAction 敵コマンド実行"), select + 60);
  // Enemy: the hit 20 frames after the execution, 11 - 9 / 2 = 7.
  EXPECT_EQ(RunUntil("[ディノ]に[7]のダメージ"), select + 80);
  EXPECT_EQ(Game().party.GetMember(0)->hp, 33);
  // The blow shows on the member's sprite: its number and the hit pose.
  EXPECT_EQ(sprite.pose, POSE_HIT);
  EXPECT_EQ(sprite.poseFrames, 18);
  EXPECT_EQ(sprite.number.framesLeft, kNumberFrames);
  EXPECT_EQ(sprite.number.digitCount, 1);
  EXPECT_EQ(sprite.number.digits[0], 7);
  EXPECT_EQ(RunUntil("SetSomeoneActing [0]"), select + 140);
  EXPECT_GT(select, k + 30);

  // Two more hits of 7 finish the slime (20 HP).
  int turns = 0;
  while (battle.phase == PHASE_FIGHT && turns < 6) {
    if (battle.cmdWindow.visible == 0 && RunUntil("コマンド入力", 1500) < 0) break;
    FightFirstTarget();
    ++turns;
    for (int i = 0; i < 300 && battle.phase == PHASE_FIGHT; ++i) Frame();
  }
  ASSERT_EQ(battle.phase, PHASE_VICTORY);
  EXPECT_EQ(sprite.pose, POSE_VICTORY);
  // 15 EXP for the one living member lifts it to level 2; 14 money.
  EXPECT_EQ(Game().party.money, 14);
  EXPECT_EQ(Game().party.GetMember(0)->level, 2);
  EXPECT_EQ(Game().party.GetMember(0)->exp, 15);

  // The pages, one per X.
  const char* pages[] = {"戦いに勝った！", "15 EXP", "14 ギル", "ディノがＬＶアップ！"};
  for (const char* page : pages) {
    EXPECT_STREQ(battle.infoWindow.lines[0], page);
    Frame({KEY_X});
    Frame();
  }
  EXPECT_EQ(Game().GetMode(), MODE_FIELD);

  const std::string golden = ReadFileBytes(std::string(TEST_SOURCE_DIR) + "/game/battle.golden");
  if (m_trace != golden) {
    WriteFileBytes(std::string(TEST_ARTIFACT_DIR) + "/battle_trace.txt", m_trace);
  }
  EXPECT_EQ(m_trace, golden) << "the transcript is kept as battle_trace.txt in the artefacts";
}

TEST_F(BattleTest, MembersReadyTogetherTakeTheMenuInSlotOrderAndPassingFreesIt) {
  WriteSettings("PlayerATBSpeed=3\r\n");
  StartBattle(2, 1);
  CBattle& battle = Battle();
  EXPECT_EQ(RunUntil("コマンド入力"), 100);
  EXPECT_EQ(battle.commandingMember, 0);
  EXPECT_EQ(battle.readyQueue, std::list<int32_t>{1});
  // Passing closes the menu; the next member takes the menu in that frame,
  // and the one who passed goes back to the queue with its full gauge.
  std::vector<int> commanding;
  for (int turn = 0; turn < 3; ++turn) {
    ChooseSubCommand(1);
    commanding.push_back(battle.commandingMember);
  }
  EXPECT_EQ(commanding, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(Game().party.GetMember(0)->atbGauge, 100);
}

TEST_F(BattleTest, DefendOrPassKeepsTheMemberOutUntilAnotherMemberHasHadTheMenu) {
  struct Case {
    int members;
    int entry;  // of the sub-menu: 0 defend, 1 pass
    int defending;
    int standingFrame;  // 3 (ready) while defending, else 1
  };
  const Case cases[] = {{2, 0, 1, 3}, {2, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << " members, entry " << c.entry);
    StartOver();
    WriteSettings("PlayerATBSpeed=3\r\n");
    StartBattle(c.members, 1);
    CBattle& battle = Battle();
    CPlayerChar* first = Game().party.GetMember(0);
    // The first member is ready at frame 50, a second one at frame 100.
    first->atbGauge = 50;
    ASSERT_EQ(RunUntil("コマンド入力"), 50);
    const std::string chosen = ChooseSubCommand(c.entry);
    const int choice = m_frame;
    EXPECT_EQ(chosen.find("コマンド入力"), std::string::npos) << "no menu in the frame of the choice";
    EXPECT_EQ(battle.cmdWindow.visible, 0);
    EXPECT_EQ(battle.commandingMember, 0);
    while (m_frame < 99) {
      ASSERT_EQ(Frame().find("コマンド入力"), std::string::npos) << "frame " << m_frame;
      ASSERT_EQ(first->defending, c.defending) << "frame " << m_frame;
      ASSERT_EQ(first->battle.frameIndex, c.standingFrame) << "frame " << m_frame;
    }
    EXPECT_EQ(first->atbGauge, 100) << "the gauge stays full";
    EXPECT_TRUE(battle.readyQueue.empty()) << "the commanding member is never queued";
    const CPlayerChar* second = Game().party.GetMember(1);
    EXPECT_NE(Frame().find(std::string("[") + second->name + "] コマンド入力"), std::string::npos);
    EXPECT_EQ(m_frame, 100);
    EXPECT_EQ(battle.commandingMember, 1);
    EXPECT_EQ(first->defending, c.defending) << "until its own next command";
    Frame();
    EXPECT_EQ(battle.readyQueue, std::list<int32_t>{0}) << "queued again once another has the menu";
    // The second member passes; the first takes the menu in that frame.
    EXPECT_NE(ChooseSubCommand(1).find(std::string("[") + first->name + "] コマンド入力"),
              std::string::npos);
    EXPECT_EQ(battle.commandingMember, 0);
    EXPECT_EQ(first->defending, 0);
    EXPECT_GT(m_frame, choice);
  }
}

TEST_F(BattleTest, AMemberWithNoOtherLivingMemberWhoDefendsOrPassesGetsTheMenuAgainAtOnce) {
  struct Case {
    int members;  // only the first one lives; the others fell before
    int entry;    // of the sub-menu: 0 defend, 1 pass
  };
  const Case cases[] = {{1, 0}, {1, 1}, {2, 0}, {4, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.members << " members, entry " << c.entry);
    StartOver();
    WriteSettings("PlayerATBSpeed=3\r\n");
    StartBattle(c.members, 1);
    CBattle& battle = Battle();
    for (int slot = 1; slot < c.members; ++slot) Member(slot)->hp = 0;
    CPlayerChar* first = Member(0);
    first->atbGauge = 50;
    ASSERT_EQ(RunUntil("コマンド入力"), 50);
    // Nobody else can take the menu: the member is let go at its choice and,
    // its gauge still full, takes the menu again in that frame.
    const std::string chosen = ChooseSubCommand(c.entry);
    EXPECT_NE(chosen.find("[ディノ] コマンド入力"), std::string::npos) << chosen;
    EXPECT_EQ(battle.commandingMember, 0);
    EXPECT_EQ(battle.cmdWindow.visible, 1);
    EXPECT_EQ(first->defending, 0) << "its next command has come";
    // And the member still acts in this battle.
    FightFirstTarget();
    EXPECT_NE(m_events.back().trace.find("敵選択完了 → 攻撃実行 [0]"), std::string::npos);
    EXPECT_EQ(battle.commandingMember, -1);
    EXPECT_EQ(first->battle.queuedAttack, 1);
  }
}

TEST_F(BattleTest, AnAttackerWaitsForItsAttackItsGaugeAndAnotherMembersMenu) {
  // The first member is ready at frame 50 and attacks at once: chosen at 54,
  // run at 114, the hit at 154, back at 174 with an empty gauge, which is
  // full again at 274. The second member's gauge is held back so that it is
  // ready only at frame 350, after the first member's refill.
  struct Case {
    const char* what;
    bool secondFalls;  // before the first member's choice
    int nextMenu;      // the frame of the next menu after the attack
    int nextSlot;      // and whose it is
  };
  const Case cases[] = {
      {"another member yet to have the menu", false, 350, 1},
      {"no other living member", true, 274, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartOver();
    WriteSettings("PlayerATBSpeed=3\r\n");
    StartBattle(2, 1);
    CBattle& battle = Battle();
    Member(0)->atbGauge = 50;
    Member(1)->atbGauge = -250;
    if (c.secondFalls) Member(1)->hp = 0;
    ASSERT_EQ(RunUntil("[" + Name(0) + "] コマンド入力"), 50);
    EXPECT_EQ(FightFirstTarget(), 54);
    EXPECT_EQ(RunUntil("アクションリストチェック ロック 解除 Actor[0]"), 174);
    EXPECT_EQ(RunUntil("コマンド入力", 400), c.nextMenu);
    EXPECT_NE(m_events.back().trace.find("[" + Name(c.nextSlot) + "] コマンド入力"),
              std::string::npos)
        << m_events.back().trace;
    EXPECT_EQ(battle.commandingMember, c.nextSlot);
    EXPECT_EQ(Member(0)->atbGauge, 100) << "its gauge is full again";
    if (c.secondFalls) continue;
    // Another member has had the menu: the first one is queued again and
    // takes the menu in the frame the second one passes.
    Frame();
    EXPECT_EQ(battle.readyQueue, std::list<int32_t>{0});
    EXPECT_NE(ChooseSubCommand(1).find("[" + Name(0) + "] コマンド入力"), std::string::npos);
    EXPECT_EQ(battle.commandingMember, 0);
  }
}

TEST_F(BattleTest, AMemberWhoDefendedGetsTheMenuAgainWhenTheLastOtherMemberFalls) {
  StartOgreBattle();
  CBattle& battle = Battle();
  // The first member attacks; the second takes the menu in that frame and
  // defends, staying the commanding member while the first one lives.
  const int attack = FightFirstTarget();
  EXPECT_EQ(FrameOf("[" + Name(1) + "] コマンド入力"), attack);
  EXPECT_EQ(ChooseSubCommand(0).find("コマンド入力"), std::string::npos);
  EXPECT_EQ(battle.commandingMember, 1);
  EXPECT_EQ(Member(1)->defending, 1);
  // The ogre fells the first member: nobody is left to take the menu after
  // the second, which is let go and gets the menu when the lock is cleared.
  EXPECT_EQ(RunUntil("[ディノ]に[196]のダメージ"), 134);
  EXPECT_EQ(Member(0)->hp, 0);
  EXPECT_EQ(battle.commandingMember, -1);
  EXPECT_EQ(Member(1)->defending, 1) << "until its next command";
  EXPECT_EQ(RunUntil("[" + Name(1) + "] コマンド入力"), 194);
  EXPECT_EQ(battle.commandingMember, 1);
  EXPECT_EQ(Member(1)->defending, 0);
}

TEST_F(BattleTest, MemberFelledWhileChoosingLosesItsMenuAndCursorAtOnce) {
  struct Case {
    const char* open;
    std::vector<int> keys;  // pressed one frame each, from the frame after the menu opens
  };
  const Case cases[] = {
      {"command menu", {}}, {"sub-menu", {KEY_RIGHT}}, {"target cursor", {KEY_X}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.open);
    StartOver();
    StartOgreBattle();
    CBattle& battle = Battle();
    for (int key : c.keys) {
      Frame();
      Frame({key});
    }
    EXPECT_EQ(battle.subWindow.visible, c.keys == std::vector<int>{KEY_RIGHT} ? 1 : 0);
    EXPECT_EQ(battle.targetSelection, c.keys == std::vector<int>{KEY_X} ? 1 : 0);
    EXPECT_EQ(RunUntil("DoAction 敵コマンド実行"), 114);
    // The blow lands 20 frames later: 200 - 9 / 2.
    const std::string felled = "[ディノ]に[196]のダメージ\n[ディノ]戦闘不能\n";
    EXPECT_EQ(RunUntil("戦闘不能"), 134);
    EXPECT_NE(m_events.back().trace.find(felled), std::string::npos) << m_events.back().trace;
    EXPECT_EQ(battle.commandingMember, -1);
    EXPECT_EQ(battle.targetSelection, 0);
    EXPECT_EQ(battle.cmdWindow.visible, 0);
    EXPECT_EQ(battle.subWindow.visible, 0);
    EXPECT_EQ(battle.mark.visible, 0);
    EXPECT_EQ(battle.phase, PHASE_FIGHT);
    // Nothing the fallen member had open takes a key any more.
    const std::string afterwards = Frame({KEY_X}) + Frame() + Frame({KEY_X});
    EXPECT_EQ(afterwards.find("敵選択"), std::string::npos) << afterwards;
    EXPECT_TRUE(battle.actions.GetQueue(0).empty());
    // The second member, ready since frame 100, gets the menu when the lock
    // is cleared 60 frames after the blow.
    EXPECT_EQ(RunUntil("[" + Name(1) + "] コマンド入力"), 194);
  }
}

TEST_F(BattleTest, EnemyAttackSettingSkipsTheBlowOrHalvesIt) {
  struct Case {
    int setting;
    int damage;  // of the slime's first blow; -1: none is dealt
  };
  // The slime's 11 against the member's defence 9: 11 - 4 = 7, halved 3.
  const Case cases[] = {{0, 7}, {2, 3}, {1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    StartOver();
    char keys[128];
    snprintf(keys, sizeof keys, "EnemyATBSpeed=3\r\nEnemyAtack=%d\r\n", c.setting);
    WriteSettings(keys);
    StartBattle(1, 4);
    CBattle& battle = Battle();
    CEnemy& slime = *battle.enemies[0];
    // Full at frame 60, the choice 30 frames later, the attack 60 after that.
    EXPECT_EQ(RunUntil("[スライム] から [0]へ こうげき"), 90);
    const int attack = RunUntil("DoAction 敵コマンド実行");
    EXPECT_EQ(attack, 150);
    EXPECT_NE(m_events.back().trace.find("アクションリストチェック ロック(敵コマンド実行) nActor"),
              std::string::npos);
    const int unlock = RunUntil("SetSomeoneActing [0]");
    for (int i = 0; i < 500; ++i) Frame();
    if (c.damage < 0) {
      EXPECT_EQ(unlock, attack + 60) << "only the pause";
      EXPECT_EQ(m_trace.find("のダメージ"), std::string::npos);
      EXPECT_EQ(Member(0)->hp, 40);
      EXPECT_EQ(CountFrames("DoAction"), 2) << "one turn in the whole battle";
      EXPECT_EQ(slime.values.atbGauge, 100);
      EXPECT_EQ(slime.queued, 1);
      continue;
    }
    EXPECT_EQ(unlock, attack + 20 + 60);
    const std::string blow = "[ディノ]に[" + std::to_string(c.damage) + "]のダメージ";
    EXPECT_EQ(FrameOf(blow), attack + 20);
    EXPECT_GE(CountFrames("DoAction 敵コマンド実行"), 2) << "the slime attacks again";
  }
}

TEST_F(BattleTest, AttackOnAFallenEnemyTurnsToALivingOne) {
  WriteSettings("PlayerATBSpeed=3\r\n");
  StartBattle(2, 1);
  CBattle& battle = Battle();
  // Both members pick the goblin (the rightmost enemy); the first one's blow
  // fells it before the second one's attack runs.
  ASSERT_EQ(RunUntil("[ディノ] コマンド入力"), 100);
  FightFirstTarget();
  EXPECT_NE(m_trace.find("[" + Name(1) + "] コマンド入力"), std::string::npos);
  FightFirstTarget();
  EXPECT_EQ(battle.actions.GetQueue(0).size(), 2u);
  EXPECT_EQ(battle.actions.GetQueue(0).back()->target, 1);
  EXPECT_EQ(battle.actions.GetQueue(0).front()->target, 1);
  const int felled = RunUntil("[ゴブリン] 残りHP [0]");
  ASSERT_GT(felled, 0);
  const int retarget = RunUntil("[1] がいない為 対象再設定");
  ASSERT_GT(retarget, felled);
  const std::string expected = "DoPlayerAction プレーヤ コマンド実行\n[1] がいない為 対象再設定\n[" +
                               Name(1) + "] から [0]へ こうげき\n";
  EXPECT_NE(m_events.back().trace.find(expected), std::string::npos) << m_events.back().trace;
  // The second member's 8 against the slime's defence 10: 8 - 5 = 3.
  EXPECT_EQ(RunUntil("[スライム]に[3]のダメージ"), retarget + 40);
}

TEST_F(BattleTest, EnemyWhoseTargetFellStrikesAnotherMember) {
  // Both ogres are ready when their slide-in ends at frame 24; the one
  // pushed last chooses first, in frame 54, the other in frame 55.
  WriteSettings("EnemyATBSpeed=3\r\n");
  SeedRandom(kOgresTakeTheFirstMember);
  StartBattle(2, 5);
  EXPECT_EQ(RunUntil("[オーガ] から [0]へ こうげき"), 54);
  EXPECT_EQ(RunUntil("[オーガ] から [0]へ こうげき"), 55) << "both chose the first member";
  // The first blow fells the first member; the second ogre attacks once the
  // lock is cleared and turns to the member still standing (200 - 7 / 2).
  EXPECT_EQ(RunUntil("[ディノ]に[196]のダメージ"), 134);
  EXPECT_EQ(Member(0)->hp, 0);
  EXPECT_EQ(RunUntil("DoAction 敵コマンド実行"), 194);
  EXPECT_EQ(Battle().target, 1);
  EXPECT_EQ(RunUntil("[" + Name(1) + "]に[197]のダメージ"), 214);
  EXPECT_EQ(CountFrames("[ディノ]に["), 1);
  EXPECT_EQ(Battle().phase, PHASE_ANNIHILATED);
}

TEST_F(BattleTest, FallenMembersQueuedAttackLandsWithoutItsWalk) {
  StartOgreBattle();
  CBattle& battle = Battle();
  // The attack is chosen in frame 104 and due at 164; the ogre's blow fells
  // the member at 134 and holds the lock until 194.
  EXPECT_EQ(FightFirstTarget(), 104);
  EXPECT_EQ(RunUntil("[ディノ]に[196]のダメージ"), 134);
  EXPECT_EQ(m_events.back().trace.find("戦闘不能"), std::string::npos) << "no longer commanding";
  // The fallen member's attack still runs: no walk up, the blow at once
  // (12 against defence 0) and no walk back.
  EXPECT_EQ(RunUntil("DoPlayerAction プレーヤ コマンド実行"), 194);
  const std::string expected =
      "[ディノ] から [0]へ こうげき\nSetSomeoneActing [1]\nアクションリストチェック ロック Actor[0]\n"
      "[オーガ]に[12]のダメージ\n[オーガ] 残りHP [488]\nアクションリストチェック ロック 解除 Actor[0]\n";
  EXPECT_NE(m_events.back().trace.find(expected), std::string::npos) << m_events.back().trace;
  EXPECT_EQ(Member(0)->battle.frameIndex, 13);
  EXPECT_EQ(Member(0)->battle.offsetX, 0);
  EXPECT_EQ(battle.playerAttackStage, ATTACK_NONE);
}

TEST_F(BattleTest, FallenEnemysQueuedAttackStillStrikes) {
  WriteSettings("PlayerATBSpeed=3\r\nEnemyATBSpeed=3\r\n");
  StartBattle(1, 1);
  CBattle& battle = Battle();
  Member(0)->atbGauge = 50;
  ASSERT_EQ(RunUntil("[ディノ] コマンド入力"), 50);
  // The member's attack on the goblin is due at 114; the goblin chooses at
  // 90 and its attack is due at 150, held back by the member's lock.
  EXPECT_EQ(FightFirstTarget(), 54);
  EXPECT_EQ(RunUntil("[ゴブリン] から [0]へ こうげき"), 90);
  EXPECT_EQ(RunUntil("[ゴブリン] 残りHP [0]"), 154);
  // When the lock is cleared the fallen goblin's attack runs all the same:
  // its 13 against defence 9 is 9, where the slime's would be 7.
  const int attack = RunUntil("DoAction 敵コマンド実行");
  EXPECT_EQ(attack, 234);
  EXPECT_EQ(battle.actor, 1);
  EXPECT_EQ(battle.enemies[1]->pose, ENEMY_POSE_ATTACK);
  EXPECT_EQ(RunUntil("[ディノ]に[9]のダメージ"), attack + 20);
}

TEST_F(BattleTest, CancelFromTheTargetCursorOrTheSubMenuReturnsToTheCommandMenu) {
  struct Case {
    const char* from;
    int key;  // opens it from the command menu
  };
  const Case cases[] = {{"target cursor", KEY_X}, {"sub-menu", KEY_RIGHT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    StartOver();
    WriteSettings("PlayerATBSpeed=3\r\n");
    StartBattle(1, 1);
    CBattle& battle = Battle();
    CCursor& cursor = Game().cursor;
    ASSERT_EQ(RunUntil("コマンド入力"), 100);
    Frame();
    Frame({c.key});
    EXPECT_TRUE(c.key == KEY_X ? battle.targetSelection == 1 : battle.subWindow.active == 1);
    if (c.key == KEY_X) { EXPECT_EQ(cursor.x, 100 - 8) << "on the goblin"; }
    Frame();
    const std::string cancelled = Frame({KEY_Z});
    EXPECT_EQ(battle.targetSelection, 0);
    EXPECT_EQ(battle.subWindow.visible, 0);
    EXPECT_EQ(battle.cmdWindow.visible, 1);
    // The shared cursor is back beside the command menu's current entry:
    // window (25, 170), entry (10, 8), the tip 16 pixels left of the text.
    EXPECT_EQ(cursor.x, 25 + 10 - 16);
    EXPECT_EQ(cursor.y, 170 + 8);
    EXPECT_EQ(battle.commandingMember, 0);
    EXPECT_TRUE(battle.actions.GetQueue(0).empty());
    EXPECT_EQ(cancelled.find("コマンド入力"), std::string::npos);
    // The command menu takes the keys again: X chooses the fight once more.
    Frame();
    EXPECT_NE(Frame({KEY_X}).find("敵選択開始"), std::string::npos);
    EXPECT_EQ(battle.targetSelection, 1);
  }
}

TEST_F(BattleTest, AnnihilationRestoresThePartyOnX) {
  // The ogre's gauge starts at 90 and fills every frame; its 200 attack fells
  // anyone.
  WriteSettings("EnemyATBSpeed=3\r\n");
  SeedRandom(3);
  StartBattle(2, 2);
  CBattle& battle = Battle();
  for (int i = 0; i < 1000 && battle.phase == PHASE_FIGHT; ++i) Frame();
  ASSERT_EQ(battle.phase, PHASE_ANNIHILATED);
  EXPECT_STREQ(battle.infoWindow.lines[0], "全滅した");
  EXPECT_EQ(battle.infoWindow.visible, 1);
  EXPECT_EQ(Game().party.GetMember(0)->hp, 0);
  EXPECT_EQ(Game().party.GetMember(1)->hp, 0);
  Frame();
  EXPECT_EQ(Game().GetMode(), MODE_BATTLE);
  Frame({KEY_X});
  EXPECT_EQ(Game().GetMode(), MODE_FIELD);
  for (int slot = 0; slot < 2; ++slot) {
    const CPlayerChar* member = Game().party.GetMember(slot);
    EXPECT_EQ(member->hp, member->params.maxHp);
    EXPECT_EQ(member->mp, member->params.maxMp);
  }
}

TEST_F(BattleTest, EscapeTakesTheThirdRollOfSeed381) {
  StartBattle(2, 1);
  CBattle& battle = Battle();
  // Seed 381's first escape rolls are 10, 30 and 0 (see the party's test).
  SeedRandom(381);
  Frame({KEY_Q, KEY_W});
  EXPECT_EQ(Game().party.GetMember(0)->battle.escapeAttempt, 1);
  Frame({KEY_Q});  // one key alone clears the attempt
  EXPECT_EQ(Game().party.GetMember(0)->battle.escapeAttempt, 0);
  Frame({KEY_Q, KEY_W});
  EXPECT_EQ(battle.phase, PHASE_FIGHT);
  EXPECT_NE(Frame({KEY_Q, KEY_W}).find("にげる成功！"), std::string::npos);
  EXPECT_EQ(battle.phase, PHASE_ESCAPED);
  EXPECT_STREQ(battle.infoWindow.lines[0], "逃げ出した");
  EXPECT_EQ(Game().party.GetMember(0)->battle.pose, POSE_RUN_AWAY);
  Frame();
  EXPECT_EQ(Game().GetMode(), MODE_BATTLE);
  Frame({KEY_X});
  EXPECT_EQ(Game().GetMode(), MODE_FIELD);
  // The next battle starts afresh.
  StartBattle(0, 1);
  EXPECT_EQ(battle.phase, PHASE_FIGHT);
  EXPECT_EQ(battle.commandingMember, -1);
  EXPECT_EQ(battle.targetSelection, 0);
}

TEST_F(BattleTest, EmptyEnemyPartyAgainstAFallenPartyEndsInAnnihilation) {
  StartBattle(2, 3);
  EXPECT_TRUE(Battle().enemies.empty());
  for (int slot = 0; slot < 2; ++slot) Game().party.GetMember(slot)->hp = 0;
  Frame();
  // Won and annihilated in the same frame: no EXP was shared among nobody.
  EXPECT_EQ(Battle().phase, PHASE_ANNIHILATED);
  EXPECT_EQ(Game().party.GetMember(0)->exp, 0);
  EXPECT_EQ(Game().party.money, 0);
}

TEST_F(BattleTest, EmptyEnemyPartyIsWonInTheFirstFrameWithNothingToShare) {
  StartBattle(1, 3);
  Frame();
  EXPECT_EQ(Battle().phase, PHASE_VICTORY);
  EXPECT_STREQ(Battle().infoWindow.lines[0], "戦いに勝った！");
  EXPECT_TRUE(Battle().infoWindow.pages.empty());
  Frame({KEY_X});
  EXPECT_EQ(Game().GetMode(), MODE_FIELD);
}

TEST_F(BattleTest, RewardsShareTheExpAmongTheLivingAndCapTheMoney) {
  struct Case {
    int exp;
    int money;
    int startMoney;
    std::vector<int> hp;  // of the four members
    std::vector<int> expAfter;
    int moneyAfter;
  };
  const Case cases[] = {
      {3, 10, 0, {1, 1, 1, 1}, {1, 1, 1, 1}, 10},       // 3 / 4 is 0, given as 1
      {9, 0, 5, {0, 0, 1, 0}, {0, 0, 9, 0}, 5},         // one living member takes all
      {0, 17, 9999990, {1, 1, 1, 1}, {0, 0, 0, 0}, 9999999},
      {7, 3, 0, {1, 0, 1, 1}, {2, 0, 2, 2}, 3},         // 7 / 3 truncated
  };
  StartBattle(4, 3);
  CBattle& battle = Battle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exp);
    for (int slot = 0; slot < 4; ++slot) {
      CPlayerChar* member = Game().party.GetMember(slot);
      member->hp = c.hp[static_cast<size_t>(slot)];
      member->exp = 0;
    }
    Game().party.money = c.startMoney;
    battle.enemies.clear();
    battle.enemies.push_back(std::make_unique<CEnemy>());
    battle.enemies.back()->values.exp = c.exp;
    battle.enemies.back()->values.money = c.money;
    battle.infoWindow.pages.clear();
    StdoutCapture out;
    battle.GiveRewards();
    out.Take();
    for (int slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(Game().party.GetMember(slot)->exp, c.expAfter[static_cast<size_t>(slot)]) << slot;
    }
    EXPECT_EQ(Game().party.money, c.moneyAfter);
  }
}

TEST_F(BattleTest, ReadyQueueSkipsFallenMembersAndDuplicates) {
  StartBattle(3, 1);
  CBattle& battle = Battle();
  battle.readyQueue.clear();
  for (int slot : {2, 0, 2, 1, 3}) battle.PushReady(slot);
  EXPECT_EQ(battle.readyQueue, (std::list<int32_t>{2, 0, 1, 3}));
  Game().party.GetMember(0)->hp = 0;
  EXPECT_EQ(battle.PopReady(), 2);
  EXPECT_EQ(battle.PopReady(), -1);  // fallen: loses its turn
  EXPECT_EQ(battle.PopReady(), 1);
  EXPECT_EQ(battle.PopReady(), -1);  // slot 3 is empty
  EXPECT_EQ(battle.PopReady(), -1);
}

}  // namespace
