// The battle's windows: the command menus and what they report to their
// owner, the victory pages of the info window, the enemy list's lines, and
// the party window's rows and gauges.
#include <direct.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BattleAction.h"
#include "CBattleCmdSubWindow.h"
#include "CBattleCmdWindow.h"
#include "CBattleInfoWindow.h"
#include "CCoWndManager.h"
#include "CCursor.h"
#include "CEnemy.h"
#include "CEnemyPartyWindow.h"
#include "CPlayerBattle.h"
#include "CPlayerChar.h"
#include "CPlayerPartyWindow.h"
#include "window_fixture.h"

namespace {

struct Report {
  CFrameWindow* window;
  int value;  // -1 for a cancel
  bool operator==(const Report&) const = default;
};

// Stands in for the battle: records the decisions and, like the battle, closes
// the sub-command menu on its cancel.
class TestBattle : public CCoWndManager {
 public:
  // Each menu gets the shared cursor and a reference to the other menu. Both are registered with
  // the manager so that the battle's own Control and Draw reach them.
  explicit TestBattle(CCursor* cursor) : command(cursor, sub), sub(cursor, command) {
    windows.push_back(&command);
    windows.push_back(&sub);
  }
  // The fixture builds the windows itself, so loading has nothing to do and reports success.
  int Load() override { return 0; }
  void Release() override {}
  // Every selection is recorded as is; nothing else changes, so a selection leaves its menu open
  // and focused.
  void OnSelect(CFrameWindow* window, int value) override { reports.push_back({window, value}); }
  // Every cancel is recorded as -1, but only the sub-command menu's cancel hides it and hands the
  // focus back. A cancel on the command menu is only recorded.
  void OnCancel(CFrameWindow* window) override {
    reports.push_back({window, -1});
    if (window == &sub) {
      sub.SetVisible(0);
      SetFocus(&command);
    }
  }
  CBattleCmdWindow command;
  CBattleCmdSubWindow sub;
  std::vector<Report> reports;
};

class BattleMenuTest : public WindowTest {
 protected:
  // The cursor is declared before the battle, so it is already constructed when its address is
  // handed to both menus.
  BattleMenuTest() : battle(&cursor) {}
  void SetUp() override {
    WindowTest::SetUp();
    // Only the command menu's owner is set by hand; the sub-command menu gets its owner from Init
    // below.
    battle.command.owner = &battle;
    // The command menu's corner (25, 170) is the base of every cursor position the tests check,
    // for example 170 + 53 for the fourth slot.
    battle.command.x = 25;
    battle.command.y = 170;
    battle.command.width = 90;
    battle.command.height = 70;
    ASSERT_EQ(battle.command.CopyWindowSkin(), 1);
    ASSERT_EQ(battle.sub.Init(&battle), 1);
    // Four command slots where 0 is empty: the menu keeps two entries, and each stays at its
    // slot's place, so CMD_ITEM in slot 3 sits at y 8 + 15 * 3 = 53.
    const int32_t commands[4] = {CMD_FIGHT, 0, 0, CMD_ITEM};
    battle.command.SetCommands(commands);
    battle.command.SetVisible(1);
    battle.sub.SetVisible(0);
    // The idle frame lets the focus take effect; the tests expect the command menu to be active
    // from the start.
    battle.SetFocus(&battle.command);
    Frame({});
  }
  // Holds exactly the listed keys for one frame and runs the battle's Control once.
  void Frame(std::initializer_list<int> held) {
    PressKeys(&keyboard, held);
    battle.Control(keyboard);
  }
  // Presses the key for one frame and lets it go.
  void Press(int key) {
    // The release frame keeps two presses of the same key apart.
    Frame({key});
    Frame({});
  }
  CCursor cursor;
  TestBattle battle;
  CManipulator keyboard;
};

TEST_F(BattleMenuTest, CommandRowsKeepTheirPlaceAndTheCursorSkipsEmptyOnes) {
  CBattleCmdWindow& command = battle.command;
  // Two of the four slots hold a command, so two entries.
  ASSERT_EQ(command.GetItemCount(), 2);
  EXPECT_EQ(command.entries[0]->id, CMD_FIGHT);
  EXPECT_EQ(command.entries[0]->text, "たたかう");
  EXPECT_EQ(command.entries[0]->y, 8);
  EXPECT_EQ(command.entries[1]->id, CMD_ITEM);
  EXPECT_EQ(command.entries[1]->text, "アイテム");
  EXPECT_EQ(command.entries[1]->x, 10);
  EXPECT_EQ(command.entries[1]->y, 53);
  // 7 is no known command and gets the unknown text; CMD_DEFEND in slot 1 lands at y 8 + 15 * 1 =
  // 23.
  const int32_t odd[4] = {7, CMD_DEFEND, 0, 0};
  command.SetCommands(odd);
  ASSERT_EQ(command.GetItemCount(), 2);
  EXPECT_EQ(command.entries[0]->text, "ふめい");
  EXPECT_EQ(command.entries[1]->y, 23);
  const int32_t usual[4] = {CMD_FIGHT, 0, 0, CMD_ITEM};
  command.SetCommands(usual);

  EXPECT_EQ(command.active, 1);
  // DOWN from entry 0 passes over the two empty slots to entry 1, and the cursor follows to the
  // window's y plus 53.
  Press(KEY_DOWN);
  EXPECT_EQ(command.index, 1);
  EXPECT_EQ(cursor.y, 170 + 53);
  // Reports keep their order: the item chosen first, then fight after UP.
  Press(KEY_X);
  Press(KEY_UP);
  Press(KEY_X);
  EXPECT_EQ(battle.reports, (std::vector<Report>{{&command, CMD_ITEM}, {&command, CMD_FIGHT}}));
}

TEST_F(BattleMenuTest, SubCommandMenuHoldsDefendPassAndChange) {
  const CBattleCmdSubWindow& sub = battle.sub;
  EXPECT_EQ(sub.owner, &battle);
  // The sub-command menu stands right of the command menu: 25 + 90 = 115, at the same y.
  EXPECT_EQ(sub.x, 115);
  EXPECT_EQ(sub.y, 170);
  EXPECT_EQ(sub.width, 90);
  EXPECT_EQ(sub.height, 55);
  ASSERT_EQ(sub.GetItemCount(), 3);
  const struct {
    int id;
    const char* text;
  } expected[] = {{CMD_DEFEND, "ぼうぎょ"}, {CMD_PASS, "パス"}, {CMD_CHANGE, "チェンジ"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sub.entries[i]->id, expected[i].id);
    EXPECT_EQ(sub.entries[i]->text, expected[i].text);
    EXPECT_EQ(sub.entries[i]->enabled, 1);
    EXPECT_EQ(sub.entries[i]->x, 10);
    // Its entries are consecutive, 15 pixels apart from y 8, with no empty slots.
    EXPECT_EQ(sub.entries[i]->y, 8 + 15 * i);
  }
}

TEST_F(BattleMenuTest, RightOpensTheSubCommandMenuAndLeftClosesIt) {
  CBattleCmdWindow& command = battle.command;
  CBattleCmdSubWindow& sub = battle.sub;
  // Opening does not reset the index: the cursor returns to entry 2 at y 170 + 8 + 15 * 2 = 170 +
  // 38.
  sub.index = 2;  // its entry from an earlier turn
  Press(KEY_RIGHT);
  EXPECT_EQ(sub.visible, 1);
  EXPECT_EQ(sub.active, 1);
  EXPECT_EQ(command.active, 0);
  EXPECT_EQ(command.visible, 1);
  // The cursor stands 16 pixels left of the entry's x: 115 + 10 - 16 = 109.
  EXPECT_EQ(cursor.x, 115 + 10 - 16);
  EXPECT_EQ(cursor.y, 170 + 38);
  Press(KEY_UP);
  EXPECT_EQ(sub.index, 1);
  // Selecting leaves the sub-command menu open; only the report records it.
  Press(KEY_X);  // pass, reported
  // LEFT closes the menu without any report, and the cursor goes back to command entry 0 at 170 +
  // 8.
  Press(KEY_LEFT);
  EXPECT_EQ(sub.visible, 0);
  EXPECT_EQ(command.active, 1);
  EXPECT_EQ(cursor.y, 170 + 8);
  // Z there goes to the owner, which closes it the same way.
  Press(KEY_RIGHT);
  Press(KEY_Z);
  EXPECT_EQ(sub.visible, 0);
  EXPECT_EQ(command.active, 1);
  // Now on the command menu, Z reports that menu's cancel, which closes nothing.
  Press(KEY_Z);
  EXPECT_EQ(battle.reports,
            (std::vector<Report>{{&sub, CMD_PASS}, {&sub, -1}, {&command, -1}}));
}

TEST_F(BattleMenuTest, HiddenOrInactiveMenusReportNothing) {
  // Hidden but focused: moves, selections and RIGHT all do nothing, and the cursor stays on entry
  // 0.
  battle.command.SetVisible(0);  // still the focused menu
  Press(KEY_DOWN);
  EXPECT_EQ(battle.command.index, 0);
  EXPECT_EQ(cursor.y, 170 + 8);
  Press(KEY_X);
  Press(KEY_RIGHT);
  EXPECT_EQ(battle.sub.visible, 0);
  battle.command.SetVisible(1);
  // Shown but inactive: X and Z report nothing.
  battle.command.SetActive(0);
  Press(KEY_X);
  Press(KEY_Z);
  battle.sub.SetVisible(1);  // shown, never focused
  // The sub-command menu is not focused, so LEFT leaves it shown.
  Press(KEY_LEFT);
  Press(KEY_X);
  EXPECT_EQ(battle.sub.visible, 1);
  EXPECT_TRUE(battle.reports.empty());
}

TEST_F(BattleMenuTest, MenusDrawOnlyWhileVisible) {
  ClearDrawTarget(nullptr);
  battle.Draw();
  // The window's top-left pixel equals the skin's corner chip; the text boxes start at the entry
  // positions 25 + 10 and 170 + 8 or 170 + 53.
  EXPECT_EQ(ScreenPixel(25, 170), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
  EXPECT_TRUE(AnyPixelIs(35, 178, 100, 193, kWhite));  // "たたかう"
  EXPECT_TRUE(AnyPixelIs(35, 223, 100, 238, kWhite));  // "アイテム"
  // (150, 200) lies inside the sub-command menu's area, 115 to 205 by 170 to 225.
  EXPECT_EQ(ScreenPixel(150, 200), kBlack);  // the sub-command menu is hidden
  battle.sub.SetVisible(1);
  ClearDrawTarget(nullptr);
  battle.Draw();
  EXPECT_EQ(ScreenPixel(115, 170), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
  battle.command.SetVisible(0);
  battle.sub.SetVisible(0);
  ClearDrawTarget(nullptr);
  battle.Draw();
  // With both menus hidden, no corner-chip pixel appears anywhere in the lower strip.
  EXPECT_FALSE(AnyPixelIs(0, 160, 320, 240, SkinChipPixel(CHIP_TOP_LEFT, 0, 0)));
}

class InfoWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    info.x = 20;
    info.y = 5;
    info.width = 280;
    info.height = 25;
    ASSERT_EQ(info.CopyWindowSkin(), 1);
    info.SetVisible(1);
  }
  // Presses the key for one frame, then runs a frame with no key.
  void Press(int key) {
    PressKeys(&keyboard, {key});
    info.Control(keyboard);
    PressKeys(&keyboard, {});
    info.Control(keyboard);
  }
  CBattleInfoWindow info;
  CManipulator keyboard;
};

TEST_F(InfoWindowTest, VictoryPagesStepWithXOrZAndThePressAfterTheLastCloses) {
  // The arguments are money, experience and ABP, then the level-up lines; the window first shows
  // its victory line.
  info.SetVictoryMessage(0, 57, 0, {"ディノがＬＶアップ！", "マリアがＬＶアップ！"});
  EXPECT_EQ(info.paging, 1);
  EXPECT_EQ(info.exp, 57);
  EXPECT_STREQ(info.lines[0], "戦いに勝った！");
  const char* const expected[] = {"57 EXP", "ディノがＬＶアップ！", "マリアがＬＶアップ！"};
  int key = KEY_X;
  for (const char* page : expected) {
    Press(key);
    // X and Z alternate, so both are shown to turn a page.
    key = key == KEY_X ? KEY_Z : KEY_X;
    EXPECT_STREQ(info.lines[0], page);
    EXPECT_EQ(info.visible, 1);
  }
  // After the third press every queued page has been shown; the next press closes the window and
  // leaves the last page's text.
  EXPECT_TRUE(info.pages.empty());
  Press(KEY_X);
  EXPECT_EQ(info.visible, 0);
  EXPECT_STREQ(info.lines[0], "マリアがＬＶアップ！");
}

TEST_F(InfoWindowTest, PagesOnlyForTotalsAboveZero) {
  const struct {
    int money, exp, abp;
    std::vector<std::string> pages;
  } cases[] = {
      {120, 30, 0, {"30 EXP", "120 ギル"}},
      {9999999, 0, 4, {"9999999 ギル", "4 ABP"}},
      {0, 0, 0, {}},
      {-5, -1, -2, {}},
  };
  for (const auto& c : cases) {
    CBattleInfoWindow window;
    window.SetVictoryMessage(c.money, c.exp, c.abp, {});
    EXPECT_EQ(std::vector<std::string>(window.pages.begin(), window.pages.end()), c.pages);
    EXPECT_EQ(window.money, c.money);
    EXPECT_EQ(window.abp, c.abp);
  }
}

TEST_F(InfoWindowTest, LongLevelUpLinesAreCutToAPageOfWholeCharacters) {
  std::string wide;
  // 300 two-byte characters make 600 bytes.
  for (int i = 0; i < 300; ++i) wide += "\x82\xA0";  // "あ" in the game's text code
  info.SetVictoryMessage(0, 0, 0, {wide, std::string(600, 'a')});
  ASSERT_EQ(info.pages.size(), 2u);
  // The wide page stops at 478 bytes, 239 whole characters, while a single-byte text fills 479, so
  // no two-byte character is split.
  EXPECT_EQ(info.pages.front(), wide.substr(0, 478));
  EXPECT_EQ(info.pages.back(), std::string(479, 'a'));
}

TEST_F(InfoWindowTest, KeysCloseTheMessageOnlyOnceAVictoryHasTurnedPagingOn) {
  // A plain message does not turn paging on, so X and Z leave it open.
  info.SetMessage("逃げ出した");
  Press(KEY_X);
  Press(KEY_Z);
  EXPECT_EQ(info.visible, 1);
  // With all totals zero and no lines there is no page left, so the first Z closes.
  info.SetVictoryMessage(0, 0, 0, {});
  Press(KEY_Z);
  EXPECT_EQ(info.visible, 0);
  // A later battle's message: paging is still on.
  info.SetVisible(1);
  info.SetMessage("全滅した");
  Press(KEY_X);
  EXPECT_EQ(info.visible, 0);
  EXPECT_STREQ(info.lines[0], "全滅した");
}

class EnemyListTest : public WindowTest {
 protected:
  // Each enemy starts alive at 5 HP. The vector owns them, so the pointers stay valid while the
  // window uses them.
  CEnemy* Add(int id, const char* name) {
    auto enemy = std::make_unique<CEnemy>();
    enemy->values.id = id;
    // snprintf stops at the name field's size.
    snprintf(enemy->values.name, sizeof enemy->values.name, "%s", name);
    enemy->values.hp = 5;
    enemies.push_back(std::move(enemy));
    return enemies.back().get();
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (const auto& line : window.lines) out.push_back(line);
    return out;
  }
  CEnemyPartyWindow window;
  std::vector<std::unique_ptr<CEnemy>> enemies;
};

TEST_F(EnemyListTest, GroupsByIdInAscendingIdWithTheirCounts) {
  Add(9, "ゴブリン");
  Add(2, "スライム");
  Add(9, "ゴブリン");
  // Init places the list at the screen's lower left, 130 wide, beside the party window at x 130.
  ASSERT_EQ(window.Init(enemies), 1);
  EXPECT_EQ(window.x, 0);
  EXPECT_EQ(window.y, 170);
  EXPECT_EQ(window.width, 130);
  EXPECT_EQ(window.height, 70);
  window.Update();
  // Lines are sorted by ascending id: id 2 first, then id 9 with its count of 2. A count of 1 gets
  // no number.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"スライム", "ゴブリン 2", "", ""}));
  EXPECT_EQ(window.shownCount, 3);

  // The lines change only with the number of living enemies.
  snprintf(enemies[1]->values.name, sizeof enemies[1]->values.name, "%s", "別の名前");
  window.Update();
  EXPECT_EQ(Lines()[0], "スライム");
  enemies[0]->values.hp = 0;
  window.Update();
  // A death changes the living count, so the lines are rebuilt and show the renamed enemy.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"別の名前", "ゴブリン", "", ""}));
  enemies[1]->values.hp = 0;
  // A negative HP counts as fallen, like 0.
  enemies[2]->values.hp = -3;
  window.Update();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(EnemyListTest, MoreThanFourEnemyIdsFillFourLines) {
  const char* const names[] = {"Ｅ", "Ｄ", "Ｃ", "Ｂ", "Ａ", "Ｆ"};
  // Ids 60 down to 10 with names Ｅ to Ｆ; a second id 10 follows.
  for (int i = 0; i < 6; ++i) Add(60 - 10 * i, names[i]);
  Add(10, "Ａ");
  window.Init(enemies);
  window.Update();
  // Ids 10, 20, 30 and 40 fill the four lines, and 50 and 60 are left out. The id 10 group shows
  // the first enemy's name with a count of 2.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Ｆ 2", "Ａ", "Ｂ", "Ｃ"}));
  // Nothing was written past the fourth line: its neighbour is untouched.
  for (const auto& line : window.splitLines) EXPECT_STREQ(line, "");
}

TEST_F(EnemyListTest, ANewBattleShowsItsOwnEnemies) {
  Add(3, "コウモリ");
  Add(3, "コウモリ");
  window.Init(enemies);
  window.Update();
  // The next battle has as many enemies, of another kind.
  std::vector<std::unique_ptr<CEnemy>> old = std::move(enemies);
  enemies.clear();
  Add(4, "オオカミ");
  Add(4, "オオカミ");
  window.Init(enemies);
  window.Update();
  // The living count is again 2, yet Init makes the lines show the new battle's enemies.
  EXPECT_EQ(Lines()[0], "オオカミ 2");
  // One without any living enemy shows none of the last battle's.
  enemies.clear();
  window.Init(enemies);
  window.Update();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "", "", ""}));
}

class PartyWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Makes sure the folder exists before the level table is written.
    _mkdir("fixture\\lvinfo");
    remove("fixture\\graphs\\system\\atb_gauge.png");  // each test writes its own
    WriteFileBytes("fixture\\lvinfo\\LvInfo001.csv", "id\r\nlevel\r\n1,0,40,10,12,9,5,4,6,29\r\n");
    // A member's battle picture (its 18 frames plain black).
    _mkdir("fixture\\char");
    // The picture is 24 * 18 pixels wide and 24 high, one 24 by 24 cell per frame.
    WritePngFile("fixture\\char\\char_battle01.png", 24 * 18, 24, [](int, int) { return kBlack; });
    ErrorMessageCapture errors;  // the members' field sprites are not needed
    // Two members in slots 0 and 1, then slots 1 and 2 swapped, so slot 1 is empty.
    party.Init();
    party.AddMember(1, 1);
    party.AddMember(1, 1);
    party.SwapMembers(1, 2);  // members in slots 0 and 2
    ASSERT_NE(party.GetMember(2), nullptr);
    ASSERT_EQ(party.GetMember(1), nullptr);
  }
  // A 64 by 8 gauge picture whose top row is a known colour and the rest black, so its pixels can
  // be told from the bar's.
  void WriteGaugePicture() {
    WritePngFile("fixture\\graphs\\system\\atb_gauge.png", 64, 8,
                 [](int x, int y) { return y == 0 ? Rgb{30, 60, 90} : kBlack; });
  }
  CPlayerParty party;
  CPlayerPartyWindow window;
};

TEST_F(PartyWindowTest, GaugesSitInTheMembersRowsWithoutGaps) {
  WriteGaugePicture();
  ErrorMessageCapture errors;
  // Init succeeds only when the gauge picture loads, with no error message.
  ASSERT_EQ(window.Init(&party), 1);
  EXPECT_TRUE(errors.Messages().empty());
  // The party window fills the rest of the bottom strip: 130 + 190 = 320.
  EXPECT_EQ(window.x, 130);
  EXPECT_EQ(window.y, 170);
  EXPECT_EQ(window.width, 190);
  EXPECT_EQ(window.height, 70);
  EXPECT_EQ(window.gauges[0].x, 250);
  // Gauges go by row, not slot: slot 2 is the second shown row, at 178 + 15 = 193, not two rows
  // down.
  EXPECT_EQ(window.gauges[0].y, 178);
  EXPECT_EQ(window.gauges[2].x, 250);
  EXPECT_EQ(window.gauges[2].y, 193);
  EXPECT_NE(window.gauges[2].picture, -1);
  // The empty slot gets no gauge picture.
  EXPECT_EQ(window.gauges[1].picture, -1);

  party.GetMember(0)->atbGauge = 100;
  party.GetMember(2)->atbGauge = 40;
  // Frame 1 of the sprites is no step of the gauges: they keep their values.
  party.GetMember(0)->battle.frameCounter = 1;
  party.GetMember(2)->battle.frameCounter = 1;
  window.Update();
  ASSERT_EQ(party.GetMember(0)->atbGauge, 100);
  ASSERT_EQ(party.GetMember(2)->atbGauge, 40);
  // With the window hidden its frame is not drawn, but the rows and gauges are.
  window.SetVisible(0);  // the rows show even so
  ClearDrawTarget(nullptr);
  window.Draw();
  EXPECT_FALSE(AnyPixelIs(130, 170, 320, 240, SkinChipPixel(CHIP_TOP_LEFT, 0, 0)));
  EXPECT_TRUE(AnyPixelIs(140, 178, 200, 193, kWhite));  // first row's name
  EXPECT_TRUE(AnyPixelIs(140, 193, 200, 208, kWhite));  // second row's name
  // Nothing is drawn in a third row, since only two members exist.
  EXPECT_FALSE(AnyPixelIs(140, 208, 320, 240, kWhite));
  EXPECT_EQ(ScreenPixel(256, 181), (Rgb{255, 255, 96}));  // full: the yellow line
  // A value of 40 draws the bar to 250 + 26: pixel 275 is grey and 277 is black.
  EXPECT_EQ(ScreenPixel(275, 197), (Rgb{210, 210, 210}));  // 40: bar to x + 26
  EXPECT_EQ(ScreenPixel(277, 197), kBlack);
  EXPECT_EQ(ScreenPixel(250, 193), (Rgb{30, 60, 90}));  // the picture on top
  // Release frees the gauge pictures and marks them with -1.
  window.Release();
  EXPECT_EQ(window.gauges[0].picture, -1);
  EXPECT_EQ(window.gauges[2].picture, -1);
}

TEST_F(PartyWindowTest, MissingGaugePictureIsReportedForEachMember) {
  ErrorMessageCapture errors;
  // Without the picture, Init fails and reports the path once for each of the two members.
  EXPECT_EQ(window.Init(&party), 0);
  EXPECT_EQ(errors.Messages(),
            (std::vector<std::string>(2, "画像読み込み失敗 [fixture\\graphs\\system\\atb_gauge.png]")));
  window.SetVisible(1);
  ClearDrawTarget(nullptr);
  // The window frame is still drawn, only the gauges lack their picture.
  window.Draw();  // the window without its gauge pictures
  EXPECT_EQ(ScreenPixel(130, 170), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
}

TEST_F(PartyWindowTest, UpdateFillsTheMembersGaugesOnTheirSpritesFrames) {
  WriteGaugePicture();
  ASSERT_EQ(window.Init(&party), 1);
  CPlayerChar& a = *party.GetMember(0);
  CPlayerChar& b = *party.GetMember(2);
  // A member at 0 HP still fills.
  a.hp = 0;  // fallen members fill too
  // The default speed steps on sprite frames that are multiples of 6.
  const struct {
    uint32_t frame;
    int gaugeA, gaugeB;
    int afterA, afterB;
    int shownA, shownB;
  } cases[] = {
      {6, 50, 99, 51, 100, 51, 100},
      {7, 50, 99, 50, 99, 50, 99},
      {12, 100, -4, 100, -3, 100, 0},
      {13, 140, -4, 140, -4, 100, 0},
      {18, 140, 0, 100, 1, 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    a.battle.frameCounter = c.frame;
    b.battle.frameCounter = c.frame;
    a.atbGauge = c.gaugeA;
    b.atbGauge = c.gaugeB;
    window.Update();
    EXPECT_EQ(a.atbGauge, c.afterA);
    EXPECT_EQ(b.atbGauge, c.afterB);
    EXPECT_EQ(window.gauges[0].value, c.shownA);
    EXPECT_EQ(window.gauges[2].value, c.shownB);
  }
  // The delayed visibility runs first.
  window.pending = 1;
  window.delay = 1;
  window.visible = 0;
  // With a delay of 1, the first Update keeps the window hidden and the second shows it.
  window.Update();
  EXPECT_EQ(window.visible, 0);
  window.Update();
  EXPECT_EQ(window.visible, 1);
  window.Release();
}

}  // namespace
