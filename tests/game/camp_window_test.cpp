// The camp: its states driven by key presses, party arrangement, choosing a
// member for a screen (also with empty slots or nobody at all), the play time
// and money texts, the dim boxes while the party is arranged, and what the
// game object does with the camp.
#include <direct.h>
#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCampWindow.h"
#include "CGame.h"
#include "CPlayerParty.h"
#include "GameEntry.h"
#include "system/system_state.h"
#include "camp_fixture.h"

namespace {

// The camp's states as its table names them, read from the focus, the
// formation tag and the choose-for-screen flag.
std::string CampState(const CCampWindow& camp) {
  // A hidden camp counts as a sub-screen while the item, magic, equipment or status screen is
  // shown; the save screen is not looked at.
  if (!camp.visible) {
    const bool subScreen = camp.item.visible || camp.magic.visible || camp.equip.visible ||
                           camp.status.visible;
    return subScreen ? "Sub-screen" : "Closed";
  }
  // The checks go from camp menu to job menu to party window. A party window that is neither
  // choosing nor arranging gives "?".
  if (camp.menu.active) return "Camp menu";
  if (camp.jobAbility.active) return "Job menu";
  if (camp.partyWindow.active) {
    if (camp.partyWindow.chooseForScreen) return "Choosing";
    return camp.formation.visible ? "Arranging" : "?";
  }
  return "no focus";
}

class CampTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Every slot gets a member, named A to D by SetMembers.
    WriteMemberFiles();
    SetMembers(kPartyMemberSlots);
    ASSERT_NE(game.cursor.Load(), 0);
    ASSERT_EQ(game.camp.Init(&game.party), 1);
    // The camp starts hidden and in the field mode, so OpenCamp opens it as the game does.
    game.camp.Hide();
    game.SetMode();
    OpenCamp();
  }
  void TearDown() override {
    // Members are removed before the base fixture tears down.
    game.party.ClearMembers();
    WindowTest::TearDown();
  }
  // A party of count members of character 1 in the first slots.
  void SetMembers(int count) {
    ErrorMessageCapture errors;  // the field sprites are not written
    game.party.Init();
    for (int i = 0; i < count; ++i) game.party.AddMember(1, 1);
    const char* names[] = {"A", "B", "C", "D"};
    // The names are written into 8 bytes, and at most four, one for each name given.
    for (int i = 0; i < count; ++i) snprintf(game.party.GetMember(i)->name, 8, "%s", names[i]);
  }
  // What the game does on S on the field.
  void OpenCamp() {
    game.camp.Open();
    game.PushMode(MODE_CAMP);
    // The idle frame gives the camp menu its focus.
    Frame({});
  }
  void Frame(std::initializer_list<int> held) {
    // Only the camp is updated, not the whole game.
    PressKeys(&game.keyboard, held);
    game.camp.Update(game.keyboard);
  }
  // The key for one frame, then a frame with no key.
  void Press(int key) {
    Frame({key});
    Frame({});
  }
  void PressAll(const std::vector<int>& keys) {
    for (int key : keys) Press(key);
  }
  // Members only in the listed slots (in ascending order).
  void PlaceMembers(const std::vector<int>& occupied) {
    // The members first fill slots 0 to n - 1. With {1, 3} going downwards, swapping 1 and 3 and
    // then 0 and 1 leaves members in slots 1 and 3. Going upwards, B would end in slot 0.
    SetMembers(static_cast<int>(occupied.size()));
    // From the last one down, so no member is moved twice.
    for (int i = static_cast<int>(occupied.size()) - 1; i >= 0; --i) {
      if (occupied[i] != i) game.party.SwapMembers(i, occupied[i]);
    }
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < kPartyMemberSlots; ++i) {
      const CPlayerChar* member = game.party.GetMember(i);
      // "-" stands for an empty slot.
      names.push_back(member != nullptr ? member->name : "-");
    }
    return names;
  }
  CGame game;
  CCampWindow& camp = game.camp;
};

struct TransitionCase {
  const char* name;
  std::vector<int> keys;
  const char* state;
  int index;  // the focused menu's index; -1 when none is checked
};

// The camp menu has six entries, アイテム to セーブ (0 to 5); the job menu above it has ジョブ (0) and アビリティ
// (1).
TEST_F(CampTest, KeySequencesWalkTheCampStates) {
  const TransitionCase cases[] = {
      {"nothing pressed", {}, "Camp menu", 0},
      {"S closes", {KEY_S}, "Closed", -1},
      {"Z closes", {KEY_Z}, "Closed", -1},
      {"UP on the first entry goes to アビリティ", {KEY_UP}, "Job menu", 1},
      {"DOWN on アビリティ returns to the entry left", {KEY_UP, KEY_DOWN}, "Camp menu", 0},
      {"UP on ジョブ lands on セーブ", {KEY_UP, KEY_UP, KEY_UP}, "Camp menu", 5},
      {"DOWN on セーブ lands on ジョブ",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN},
       "Job menu",
       0},
      {"DOWN on ジョブ moves within the menu", {KEY_UP, KEY_UP, KEY_DOWN}, "Job menu", 1},
      {"DOWN from アビリティ returns to セーブ where the camp menu was left",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN},
       "Camp menu",
       5},
      {"X on ジョブ does nothing", {KEY_UP, KEY_UP, KEY_X}, "Job menu", 0},
      {"X on アビリティ does nothing", {KEY_UP, KEY_X}, "Job menu", 1},
      {"Z in the job menu does nothing", {KEY_UP, KEY_Z}, "Job menu", 1},
      {"S in the job menu closes", {KEY_UP, KEY_S}, "Closed", -1},
      {"LEFT starts arranging", {KEY_LEFT}, "Arranging", 0},
      {"LEFT in the job menu starts arranging", {KEY_UP, KEY_LEFT}, "Arranging", 0},
      {"S does not close while arranging", {KEY_LEFT, KEY_S}, "Arranging", 0},
      {"Z with no mark ends arranging", {KEY_LEFT, KEY_Z}, "Camp menu", 0},
      {"RIGHT ends arranging", {KEY_LEFT, KEY_RIGHT}, "Camp menu", 0},
      {"arranging ends in the job menu it started from", {KEY_UP, KEY_LEFT, KEY_Z}, "Job menu", 1},
      {"RIGHT back to the job menu", {KEY_UP, KEY_LEFT, KEY_RIGHT}, "Job menu", 1},
      {"Z with a mark only clears it", {KEY_LEFT, KEY_X, KEY_Z}, "Arranging", 0},
      {"X on まほう asks for a member", {KEY_DOWN, KEY_X}, "Choosing", 0},
      {"X on そうび asks for a member", {KEY_DOWN, KEY_DOWN, KEY_X}, "Choosing", 0},
      {"X on ステータス asks for a member", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X}, "Choosing", 0},
      {"S does not close while choosing", {KEY_DOWN, KEY_X, KEY_S}, "Choosing", 0},
      {"RIGHT does not end the choice", {KEY_DOWN, KEY_X, KEY_RIGHT}, "Choosing", 0},
      {"Z while choosing returns to the camp menu", {KEY_DOWN, KEY_X, KEY_Z}, "Camp menu", 1},
      {"Z while choosing returns to the job menu after an arrangement begun there",
       {KEY_UP, KEY_LEFT, KEY_Z, KEY_DOWN, KEY_DOWN, KEY_X, KEY_Z},
       "Job menu",
       1},
      {"X on アイテム opens the item screen at once", {KEY_X}, "Sub-screen", -1},
      {"the item screen's Z on its menu shows the camp again", {KEY_X, KEY_Z, KEY_Z}, "Camp menu",
       0},
      {"a member for magic opens the magic screen", {KEY_DOWN, KEY_X, KEY_X}, "Sub-screen", -1},
      {"a member for equipment opens the equipment screen", {KEY_DOWN, KEY_DOWN, KEY_X, KEY_X},
       "Sub-screen", -1},
      {"the equipment screen's Z on its menu shows the camp again",
       {KEY_DOWN, KEY_DOWN, KEY_X, KEY_X, KEY_Z},
       "Camp menu",
       2},
      {"a member for status opens the status screen",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X, KEY_DOWN, KEY_X},
       "Sub-screen",
       -1},
      {"the magic screen's Z shows the camp with its cursor kept",
       {KEY_DOWN, KEY_X, KEY_X, KEY_Z},
       "Camp menu",
       1},
      {"the status screen's Z shows the camp with its cursor kept",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X, KEY_X, KEY_Z},
       "Camp menu",
       3},
      {"コンフィグ leaves the camp as it was", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X},
       "Camp menu", 4},
      {"セーブ leaves the camp as it was",
       {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X},
       "Camp menu",
       5},
  };
  for (const TransitionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a freshly opened camp.
    if (camp.visible) camp.Close();
    camp.item.Show(0);
    camp.magic.Hide();
    camp.equip.Show(0);
    camp.status.Hide();
    camp.returnMenu = nullptr;
    camp.partyWindow.SetActive(0);
    camp.partyWindow.chooseForScreen = 0;
    camp.partyWindow.marked = 0;
    camp.menu.memberChoice = 0;
    game.cursor.ClearMarks();
    game.SetMode();
    OpenCamp();
    PressAll(c.keys);
    EXPECT_EQ(CampState(camp), c.state);
    if (c.index >= 0) {
      // The index checked is the party window's, unless the camp menu or the job menu is active.
      const CMenuWindow* focused = &camp.partyWindow;
      if (camp.menu.active) focused = &camp.menu;
      if (camp.jobAbility.active) focused = &camp.jobAbility;
      EXPECT_EQ(focused->index, c.index);
    }
    // A closed camp must also hand the mode back to the field, hide the cursor, clear its marks
    // and hide every camp window.
    const bool closed = CampState(camp) == "Closed";
    EXPECT_EQ(game.GetMode(), closed ? MODE_FIELD : MODE_CAMP);
    if (closed) {
      EXPECT_EQ(game.cursor.visible, 0);
      EXPECT_TRUE(game.cursor.marks.empty());
      for (const CFrameWindow* window : camp.windows) EXPECT_EQ(window->visible, 0);
    }
  }
}

TEST_F(CampTest, ChoosingMarksTheEntryAndReportsTheRowToTheScreen) {
  PressAll({KEY_DOWN, KEY_X});
  ASSERT_EQ(game.cursor.marks.size(), 1u);
  // The mark stands 12 left of and 3 above the まほう entry: x 250 + 8, y 50 + 8 + 18 * 1 = 50 + 26.
  EXPECT_EQ(game.cursor.marks[0].x, 250 + 8 - 12);
  EXPECT_EQ(game.cursor.marks[0].y, 50 + 26 - 3);
  // The chosen entry's index, 1 for まほう, is kept while a member is chosen.
  EXPECT_EQ(camp.menu.memberChoice, 1);
  PressAll({KEY_DOWN, KEY_DOWN, KEY_X});
  EXPECT_EQ(CampState(camp), "Sub-screen");
  // Two DOWNs from row 0 choose row 2 for the magic screen.
  EXPECT_EQ(camp.magic.memberIndex, 2);
  // Opening the screen clears the mark, the member choice and the choosing flag, and hides every
  // camp window.
  EXPECT_TRUE(game.cursor.marks.empty());
  EXPECT_EQ(camp.menu.memberChoice, 0);
  EXPECT_EQ(camp.partyWindow.chooseForScreen, 0);
  for (const CFrameWindow* window : camp.windows) EXPECT_EQ(window->visible, 0);
  EXPECT_EQ(camp.magic.spellList.visible, 0);
  // The screen's own menu becomes active one frame after it opens.
  Frame({});
  EXPECT_EQ(camp.magic.mainMenu.active, 1);
  // The camp's keys do not act while the screen is open.
  Press(KEY_S);
  EXPECT_EQ(CampState(camp), "Sub-screen");
  EXPECT_EQ(game.GetMode(), MODE_CAMP);
}

struct OpenCase {
  const char* name;
  std::vector<int> keys;
  // Each screen keeps its own member field, so the cases reach it through these functions.
  const CCoWndManager* (*screen)(const CCampWindow&);
  const int32_t* (*member)(const CCampWindow&);  // null for the item screen
  int row;
};

TEST_F(CampTest, EachEntryOpensItsScreenForTheChosenRow) {
  const OpenCase cases[] = {
      {"item", {KEY_X}, [](const CCampWindow& c) -> const CCoWndManager* { return &c.item; },
       nullptr, 0},
      {"magic", {KEY_DOWN, KEY_X, KEY_DOWN, KEY_X},
       [](const CCampWindow& c) -> const CCoWndManager* { return &c.magic; },
       [](const CCampWindow& c) { return &c.magic.memberIndex; }, 1},
      {"equipment", {KEY_DOWN, KEY_DOWN, KEY_X, KEY_UP, KEY_X},
       [](const CCampWindow& c) -> const CCoWndManager* { return &c.equip; },
       [](const CCampWindow& c) { return &c.equip.memberIndex; }, 3},
      {"status", {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X, KEY_DOWN, KEY_DOWN, KEY_X},
       [](const CCampWindow& c) -> const CCoWndManager* { return &c.status; },
       [](const CCampWindow& c) { return &c.status.memberIndex; }, 2},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    camp.Close();
    camp.partyWindow.SetCursorIndex(0);
    game.SetMode();
    OpenCamp();
    PressAll(c.keys);
    const CCoWndManager* screens[] = {&camp.item, &camp.magic, &camp.equip, &camp.status,
                                      &camp.save};
    for (const CCoWndManager* screen : screens) {
      // Only the case's screen is shown, and every window of the other screens is hidden.
      EXPECT_EQ(screen->visible, screen == c.screen(camp) ? 1 : 0);
      for (const CFrameWindow* window : screen->windows) {
        if (screen != c.screen(camp)) {
          EXPECT_EQ(window->visible, 0);
        }
      }
    }
    EXPECT_EQ(camp.visible, 0);
    for (const CFrameWindow* window : camp.windows) EXPECT_EQ(window->visible, 0);
    if (c.member != nullptr) {
      EXPECT_EQ(*c.member(camp), c.row);
    }
    EXPECT_EQ(game.GetMode(), MODE_CAMP);
    // Puts the screens back and marks the camp shown, so the next case's Close starts from an open
    // camp.
    camp.item.Show(0);
    camp.magic.Hide();
    camp.equip.Show(0);
    camp.status.Hide();
    camp.visible = 1;
  }
}

TEST_F(CampTest, TwoRowsSwapAndOneRowTwiceChangesTheBattleRow) {
  Press(KEY_LEFT);
  Press(KEY_X);
  ASSERT_EQ(game.cursor.marks.size(), 1u);
  // Row 0's mark stands 12 left of and 3 above the point (20, 43).
  EXPECT_EQ(game.cursor.marks[0].x, 20 - 12);
  EXPECT_EQ(game.cursor.marks[0].y, 43 - 3);
  PressAll({KEY_DOWN, KEY_DOWN, KEY_X});
  // Marking rows 0 and 2 swaps A and C, and the mark is cleared.
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "B", "A", "D"}));
  EXPECT_TRUE(game.cursor.marks.empty());
  EXPECT_EQ(camp.partyWindow.marked, 0);

  // UP from the first row wraps to the last.
  PressAll({KEY_UP, KEY_UP, KEY_UP, KEY_X, KEY_X});
  EXPECT_EQ(game.party.GetMember(3)->backRow, 1);
  PressAll({KEY_X, KEY_X});
  EXPECT_EQ(game.party.GetMember(3)->backRow, 0);
  // Marking twice turns any nonzero value to 0, not just 1.
  game.party.GetMember(3)->backRow = 7;  // any value but 0 is the back row
  PressAll({KEY_X, KEY_X});
  EXPECT_EQ(game.party.GetMember(3)->backRow, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "B", "A", "D"}));
}

TEST_F(CampTest, RowsSwapWithAnEmptySlot) {
  camp.Close();
  SetMembers(3);
  OpenCamp();
  // Slot 3 is empty. UP from row 0 wraps to it, X marks it, three UPs return to row 0, and X swaps
  // A into slot 3.
  PressAll({KEY_LEFT, KEY_UP, KEY_X, KEY_UP, KEY_UP, KEY_UP, KEY_X});
  EXPECT_EQ(Names(), (std::vector<std::string>{"-", "B", "C", "A"}));
  // The empty row marked twice changes nothing.
  PressAll({KEY_X, KEY_X});
  EXPECT_EQ(Names(), (std::vector<std::string>{"-", "B", "C", "A"}));
}

// RIGHT ends arranging but keeps the mark and its cursor mark.
TEST_F(CampTest, RightKeepsAPendingMarkForTheNextArrangement) {
  PressAll({KEY_LEFT, KEY_X, KEY_RIGHT});
  EXPECT_EQ(CampState(camp), "Camp menu");
  EXPECT_EQ(camp.partyWindow.marked, 1);
  EXPECT_EQ(game.cursor.marks.size(), 1u);
  // Back in arranging, row 1 is marked and swapped with the kept row 0: A and B trade places.
  PressAll({KEY_LEFT, KEY_DOWN, KEY_X});
  EXPECT_EQ(Names(), (std::vector<std::string>{"B", "A", "C", "D"}));
}

struct SkipCase {
  const char* name;
  std::vector<int> occupied;  // slots holding a member
  int startRow;
  std::vector<int> keys;  // pressed after the choice has begun
  int row;                // where the cursor rests
};

TEST_F(CampTest, ChoosingAMemberNeverRestsOnAnEmptyRow) {
  const SkipCase cases[] = {
      {"DOWN over an empty row", {0, 2}, 0, {KEY_DOWN}, 2},
      {"DOWN past the last row continues at row 0", {0, 2}, 0, {KEY_DOWN, KEY_DOWN}, 0},
      {"UP from row 0 wraps and skips upwards", {0, 2}, 0, {KEY_UP}, 2},
      {"an empty row 0 at the start moves down", {1, 3}, 0, {}, 1},
      {"UP onto an empty row 0 continues at the last row", {1, 2, 3}, 1, {KEY_UP}, 3},
      {"a single member is always found", {3}, 1, {KEY_UP, KEY_DOWN}, 3},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    camp.Close();
    PlaceMembers(c.occupied);
    OpenCamp();
    // Three DOWNs and X start choosing for ステータス.
    PressAll({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X});  // ステータス
    // The start row is set after the choice begins, and an idle frame follows before the keys.
    camp.partyWindow.SetCursorIndex(c.startRow);
    Frame({});
    PressAll(c.keys);
    EXPECT_EQ(CampState(camp), "Choosing");
    EXPECT_EQ(camp.partyWindow.index, c.row);
    Press(KEY_X);
    EXPECT_EQ(CampState(camp), "Sub-screen");
    // The row the cursor rests on is the row the status screen shows.
    EXPECT_EQ(camp.status.memberIndex, c.row);
    camp.status.Hide();
  }
}

TEST_F(CampTest, WithNobodyInThePartyNoMemberIsChosen) {
  camp.Close();
  game.party.Init();
  OpenCamp();
  PressAll({KEY_DOWN, KEY_X});
  EXPECT_EQ(CampState(camp), "Choosing");
  // With no member the cursor finds nowhere to rest, so X opens nothing and choosing goes on.
  PressAll({KEY_DOWN, KEY_UP, KEY_X});
  EXPECT_EQ(CampState(camp), "Choosing") << "nobody to choose";
  EXPECT_EQ(camp.magic.visible, 0);
  Press(KEY_Z);
  EXPECT_EQ(CampState(camp), "Camp menu");
}

struct PlayTimeCase {
  int64_t seconds;
  const char* text;
};

TEST(CampPlayTimeTest, HoursAndMinutesWithinTheHour) {
  const PlayTimeCase cases[] = {
      {0, "00 : 00"},          {59, "00 : 00"},         {3599, "00 : 59"},
      {3900, "01 : 05"},       {360000, "100 : 00"},    {363540, "100 : 59"},
      // The seconds are taken as an unsigned 32-bit count.
      {-1, "1193046 : 28"},    {4294967296 + 3900, "01 : 05"},
  };
  for (const PlayTimeCase& c : cases) EXPECT_EQ(FormatPlayTime(c.seconds), c.text) << c.seconds;
}

TEST_F(CampTest, TimeAndMoneyTextsStandWhereTheWindowsAre) {
  game.playTime = 3900;
  game.party.money = 1234567;
  EXPECT_EQ(camp.playTime.Texts(),
            (std::vector<WindowText>{{252, 177, "TIME"}, {275, 187, "01 : 05"}}));
  EXPECT_EQ(camp.gill.Texts(),
            (std::vector<WindowText>{{258, 211, "  1234567"}, {290, 223, "ギル"}}));
  game.party.money = kMaxMoney;
  EXPECT_EQ(camp.gill.Texts()[0].text, "  9999999");
}

TEST_F(CampTest, RowsShowTheMembersValues) {
  CPlayerChar& member = *game.party.GetMember(1);
  member.job = JOB_BLACK_MAGE;
  member.level = 12;
  member.hp = 7;
  member.mp = 3;
  EXPECT_EQ(camp.partyWindow.RowTexts(1),
            (std::vector<WindowText>{{20, 70, "B"},
                                     {95, 70, "くろまどうし"},
                                     {25, 81, "ＬＶ   12"},
                                     {110, 97, "ＨＰ　   7 ／   40"},
                                     {110, 106, "ＭＰ　   3 ／   10"}}));
  member.name[0] = '\0';
  member.job = 9;
  // An empty name shows "?", and job 9, outside the four jobs, shows the unknown text.
  EXPECT_EQ(camp.partyWindow.RowTexts(1)[0].text, "?");
  EXPECT_EQ(camp.partyWindow.RowTexts(1)[1].text, "ふめい");
  const char* jobs[] = {"すっぴん", "せんし", "くろまどうし", "しろまどうし"};
  for (int job = 0; job < 4; ++job) {
    member.job = job;
    EXPECT_EQ(camp.partyWindow.RowTexts(1)[1].text, jobs[job]);
  }
  camp.Close();
  SetMembers(1);
  // An empty slot gives no texts.
  EXPECT_TRUE(camp.partyWindow.RowTexts(1).empty());
}

TEST_F(CampTest, PicturesMoveRightInTheBackRowAndShowFrameTwelveWhenFallen) {
  CPlayerChar& first = *game.party.GetMember(0);
  CPlayerChar& second = *game.party.GetMember(1);
  second.hp = 0;
  auto draw = [&] {
    ClearDrawTarget(nullptr);
    camp.Draw();
  };
  draw();
  // A front-row picture stands at x 20, and row i at y 35 + 55 * i. A fallen member shows the
  // fallen frame's colour.
  EXPECT_EQ(ScreenPixel(20 + 12, 35 + 12), kStandingColour);
  EXPECT_EQ(ScreenPixel(20 + 12, 35 + 55 + 12), kFallenColour);
  EXPECT_NE(ScreenPixel(40 + 22, 35 + 12), kStandingColour);
  // Marking the first row twice moves it to the back row: 20 px right.
  PressAll({KEY_LEFT, KEY_X, KEY_X});
  ASSERT_EQ(first.backRow, 1);
  draw();
  EXPECT_EQ(ScreenPixel(40 + 22, 35 + 12), kStandingColour);
  EXPECT_NE(ScreenPixel(20 + 2, 35 + 12), kStandingColour);
  PressAll({KEY_X, KEY_X});
  draw();
  EXPECT_EQ(ScreenPixel(20 + 2, 35 + 12), kStandingColour);
}

// The camp drawn as it stands, read back over a rectangle.
std::vector<Rgb> Capture(int left, int top, int right, int bottom) {
  // Pixels are read row by row, so two captures of one rectangle compare pixel by pixel.
  std::vector<Rgb> pixels;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) pixels.push_back(ScreenPixel(x, y));
  }
  return pixels;
}

struct DimCase {
  const char* window;
  int left, top, right, bottom;
  int alpha;  // 0: not dimmed
};

TEST_F(CampTest, ArrangingDimsEveryWindowButTheParty) {
  game.playTime = 3900;
  game.party.money = 2000;
  // The formation tag covers the job menu's upper 28 rows, and the cursor
  // stands left of the menus or of the party rows.
  const DimCase cases[] = {
      {"job menu", 250, 28, 320, 50, 128},
      {"camp menu", 250, 50, 320, 170, 96},
      {"play time", 245, 170, 320, 205, 128},
      {"money", 240, 205, 320, 240, 128},
      {"party rows", 30, 95, 240, 240, 0},
  };
  ClearDrawTarget(nullptr);
  camp.Draw();
  std::vector<std::vector<Rgb>> lit;
  for (const DimCase& c : cases) lit.push_back(Capture(c.left, c.top, c.right, c.bottom));
  // Keeps the undimmed camp as an artefact for a person to look at.
  WritePngFile(std::string(TEST_ARTIFACT_DIR) + "/game_camp_fixture_menu.png", 320, 240,
               ScreenPixel);

  Press(KEY_LEFT);
  ASSERT_EQ(CampState(camp), "Arranging");
  // Arranging turns off the lit flag of every window but the party's.
  EXPECT_EQ(camp.menu.lit, 0);
  EXPECT_EQ(camp.jobAbility.lit, 0);
  EXPECT_EQ(camp.playTime.lit, 0);
  EXPECT_EQ(camp.gill.lit, 0);
  ClearDrawTarget(nullptr);
  camp.Draw();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const DimCase& c = cases[i];
    SCOPED_TRACE(c.window);
    const std::vector<Rgb> dimmed = Capture(c.left, c.top, c.right, c.bottom);
    int wrong = 0;
    for (size_t p = 0; p < dimmed.size(); ++p) {
      // A black box at alpha a keeps (255 - a) / 255 of the colour below.
      const auto expected = [&](int value) { return value * (255 - c.alpha) / 255; };
      const Rgb& before = lit[i][p];
      const Rgb& after = dimmed[p];
      if (abs(after.red - expected(before.red)) > 2 ||
          abs(after.green - expected(before.green)) > 2 ||
          abs(after.blue - expected(before.blue)) > 2) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // The formation tag and its text.
  EXPECT_EQ(ScreenPixel(250, 0), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
  EXPECT_TRUE(AnyPixelIs(262, 8, 310, 22, kWhite));
  // Z with no mark ends arranging: the camp menu lights again and the tag is hidden.
  Press(KEY_Z);
  EXPECT_EQ(camp.menu.lit, 1);
  EXPECT_EQ(camp.formation.visible, 0);
}

TEST_F(CampTest, HiddenCampDrawsOnlyTheOpenScreen) {
  // ステータス is chosen, then row 0 is taken at once.
  PressAll({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_X, KEY_X});
  ASSERT_EQ(camp.status.visible, 1);
  ClearDrawTarget(nullptr);
  camp.Draw();
  // The status title where the camp's job menu would be.
  EXPECT_EQ(ScreenPixel(250, 0), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
  EXPECT_EQ(ScreenPixel(210, 30), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
  EXPECT_NE(ScreenPixel(250, 50), SkinChipPixel(CHIP_TOP_LEFT, 0, 0)) << "no camp menu";
  Press(KEY_Z);
  EXPECT_EQ(camp.status.visible, 0);
  ClearDrawTarget(nullptr);
  camp.Draw();
  // Closing the status screen shows the camp again with its menu.
  EXPECT_EQ(ScreenPixel(250, 50), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
}

using GameCampTest = CampTest;

TEST_F(GameCampTest, SOnTheFieldOpensTheCampAndTheGameRunsAndDrawsIt) {
  camp.Close();
  game.party.Init();  // no player on the field: the field step moves nobody
  ASSERT_EQ(game.GetMode(), MODE_FIELD);
  // Inactive, the game keeps the keys pressed here instead of reading the
  // keyboard; the library's drawing waits while inactive, so only for the update.
  const auto frame = [&](std::initializer_list<int> held) {
    PressKeys(&game.keyboard, held);
    GetSystemState().run.active = 0;
    game.Update();
    GetSystemState().run.active = 1;
  };
  // While a script waits for a message, S on the field does not open the camp.
  game.waitState = WAIT_MESSAGE;
  frame({KEY_S});
  EXPECT_EQ(game.GetMode(), MODE_FIELD) << "a waiting script keeps the camp shut";
  game.waitState = WAIT_NONE;
  // The frames with no key release S before the next press.
  frame({});
  game.map.scrollX = 4;
  frame({KEY_S});
  EXPECT_EQ(game.GetMode(), MODE_FIELD) << "not while the map scrolls";
  game.map.scrollX = 0;
  frame({});
  // Opening resets the camp menu's cursor to entry 0, whatever it held before.
  camp.menu.SetCursorIndex(3);
  frame({KEY_S});
  EXPECT_EQ(game.GetMode(), MODE_CAMP);
  EXPECT_EQ(camp.visible, 1);
  EXPECT_EQ(camp.menu.index, 0);
  // As with OpenCamp, the focus and the cursor come one frame after opening.
  frame({});
  EXPECT_EQ(camp.menu.active, 1);
  EXPECT_EQ(game.cursor.visible, 1);
  ClearDrawTarget(nullptr);
  game.Draw();
  EXPECT_EQ(ScreenPixel(250, 50), SkinChipPixel(CHIP_TOP_LEFT, 0, 0));
  // S on the camp menu closes it and returns the game to the field.
  frame({KEY_S});
  EXPECT_EQ(game.GetMode(), MODE_FIELD);
  EXPECT_EQ(camp.visible, 0);
}

constexpr Rgb kGrey = {144, 144, 144};
// Indexed by a member's job, 0 to 3.
const char* const kJobNames[] = {"すっぴん", "せんし", "くろまどうし", "しろまどうし"};

// A text formatted as the windows format theirs, into 64 bytes.
template <typename... Args>
std::string Text(const char* format, Args... args) {
  char text[64];
  // snprintf cuts any longer result to 63 bytes and its terminator.
  snprintf(text, sizeof text, format, args...);
  return text;
}

// A rectangle from a corner and a size: right is x + width and bottom is y + height.
IntRect PictureAt(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }

// The camp as it opens: each member's row (name, job, level, HP and MP at
// 55 pixels a row), the job and ability entries (grey), the six menu
// entries, the play time and the money. While the party is arranged, the
// formation tag covers the job entry and shows its own text, and every
// window but the party's is dimmed: the camp menu at opacity 96, the others
// at 128.
std::vector<PlacedText> CampTexts(const CGame& game, bool arranging = false) {
  const int menuDim = arranging ? 96 : 0, otherDim = arranging ? 128 : 0;
  std::vector<PlacedText> texts;
  for (int i = 0; i < kPartyMemberSlots; ++i) {
    const CPlayerChar* m = game.party.GetMember(i);
    if (m == nullptr) continue;
    // Rows are 55 pixels apart, and empty slots give no texts.
    const int row = 55 * i;
    texts.push_back({20, 15 + row, m->name, kWhite});
    texts.push_back({95, 15 + row, kJobNames[m->job], kWhite});
    texts.push_back({25, 26 + row, Text("ＬＶ %4d", m->level), kWhite});
    texts.push_back({110, 42 + row, Text("ＨＰ　%4d ／ %4d", m->hp, m->base.maxHp), kWhite});
    texts.push_back({110, 51 + row, Text("ＭＰ　%4d ／ %4d", m->mp, m->base.maxMp), kWhite});
  }
  if (arranging) {
    // While arranging, the tag's text takes the place of the grey ジョブ entry.
    texts.push_back({250 + 12, 0 + 8, "たいけい", kWhite});
  } else {
    texts.push_back({250 + 8, 0 + 10, "ジョブ", kGrey});
  }
  texts.push_back({250 + 8, 0 + 28, "アビリティ", kGrey, otherDim});
  const char* entries[] = {"アイテム", "まほう", "そうび", "ステータス", "コンフィグ", "セーブ"};
  for (int k = 0; k < 6; ++k) {
    // The six camp menu entries are 18 pixels apart from y 58.
    texts.push_back({250 + 8, 50 + 8 + 18 * k, entries[k], kWhite, menuDim});
  }
  // Cast to unsigned like the play time formatter, so negative counts give the same hours and
  // minutes.
  const unsigned seconds = static_cast<unsigned>(game.playTime);
  texts.push_back({245 + 7, 170 + 7, "TIME", kWhite, otherDim});
  texts.push_back({245 + 30, 170 + 17, Text("%02d : %02d", seconds / 3600, seconds / 60 % 60),
                   kWhite, otherDim});
  texts.push_back({240 + 18, 205 + 6, Text("%9d", game.party.money), kWhite, otherDim});
  texts.push_back({240 + 50, 205 + 18, "ギル", kWhite, otherDim});
  return texts;
}

// The member pictures of the camp's rows and the cursor.
std::vector<IntRect> CampPictures(const CGame& game) {
  std::vector<IntRect> pictures;
  for (int i = 0; i < kPartyMemberSlots; ++i) {
    const CPlayerChar* m = game.party.GetMember(i);
    // A back-row picture moves from x 20 to x 40. The cursor and every mark are 16 by 16.
    if (m != nullptr) pictures.push_back(PictureAt(m->backRow != 0 ? 40 : 20, 35 + 55 * i, 24, 24));
  }
  pictures.push_back(PictureAt(game.cursor.x, game.cursor.y, 16, 16));
  for (const CursorMark& mark : game.cursor.marks) {
    pictures.push_back(PictureAt(mark.x, mark.y, 16, 16));
  }
  return pictures;
}

// The magic screen of one member: the two type menus in the left column,
// and the member window, whose left end lies under the menus (70 pixels
// wide), so its texts there show only right of them.
std::vector<PlacedText> MagicTexts(const CPlayerChar& m) {
  // Texts given this rectangle are checked only right of x 70, where the member window is not
  // covered by the menus.
  const IntRect rightOfMenus = {70, 0, 320, 240};
  const int x = 0, y = 32;  // the member window
  return {
      {0 + 6, 0 + 8, "しろまほう", kWhite},
      {0 + 6, 0 + 28, "くろまほう", kWhite},
      {0 + 6, 0 + 48, "じくう", kWhite},
      {0 + 6, 68 + 8, "しょうかん", kWhite},
      {0 + 6, 68 + 28, "まほうけん", kWhite},
      {0 + 6, 68 + 48, "うた", kWhite},
      {x + 50, y + 8, m.name, kWhite, 0, rightOfMenus},
      {x + 107, y + 8, Text("ＬＶ %4d", m.level), kWhite},
      {x + 195, y + 8, kJobNames[m.job], kWhite},
      {x + 50, y + 20, Text("ＨＰ　　%4d ／ %4d", m.hp, m.base.maxHp), kWhite, 0, rightOfMenus},
      {x + 195, y + 20, Text("Ｌ　%d\t%4d ／ %4d", m.jobLevel, 0, 0), kWhite},
      {x + 50, y + 32, Text("ＭＰ　　%4d ／ %4d", m.mp, m.base.maxMp), kWhite, 0, rightOfMenus},
  };
}

// The status page of one member.
std::vector<PlacedText> StatusTexts(const CPlayerChar& m) {
  const CharParams& p = m.params;
  const LevelParams& b = m.base;
  // The data manager works out the experience still needed from the level, character and
  // experience.
  const int toNext = CDataManager::GetInstance().GetExpToNext(m.level, m.characterNumber, m.exp);
  return {
      {40, 10, m.name, kWhite},
      {140, 10, Text("%s ： %d", kJobNames[m.job], m.jobLevel), kWhite},
      {40, 25, Text("ＬＶ　　　　  %4d", m.level), kWhite},
      {40, 40, Text("ＨＰ　%4d ／ %4d", m.hp, b.maxHp), kWhite},
      {40, 55, Text("ＭＰ　%4d ／ %4d", m.mp, b.maxMp), kWhite},
      {40, 70, Text("けいけんち　　　　%8d", m.exp), kWhite},
      {40, 85, Text("つぎのLvまで　　　%8d", toNext), kWhite},
      {40, 120, Text("こうげき　　　　%3d", p.attack), kWhite},
      {40, 135, Text("ぼうぎょ　　　　%3d", p.defence), kWhite},
      {40, 150, Text("まほうぼうぎょ　%3d", p.magicDefence), kWhite},
      {40, 165, Text("かいひりつ　　　%3d", p.evasion), kWhite},
      {40, 180, Text("まほうかいひ　　%3d", p.magicEvasion), kWhite},
      {40, 195, Text("そうびのおもさ　%3d", p.equipWeight), kWhite},
      {190, 120, Text("ちから　　　　%3d", b.strength), kWhite},
      {190, 135, Text("たいりょく　　%3d", b.stamina), kWhite},
      {190, 150, Text("すばやさ　　　%3d", b.agility), kWhite},
      {190, 165, Text("まりょく　　　%3d", b.magic), kWhite},
      {190, 180, Text("せいしん　　　%3d", b.spirit), kWhite},
      {190, 195, Text("うん　　　　　%3d", b.luck), kWhite},
      {40, 215, "そうびできる武器", kWhite},
      {210 + 10, 30 + 10, "!たたかう", kWhite},
      {250 + 8, 0 + 8, "ステータス", kWhite},
  };
}

void ExpectTextsAsLaidOut(const std::vector<PlacedText>& texts,
                          const std::vector<IntRect>& pictures) {
  // Each text must draw something, with on average more than 30 glyph pixels each. No pixel may
  // differ from the game's font, and no two texts may touch.
  const TextLayoutCheck check = CheckTextLayout(texts, pictures);
  EXPECT_EQ(check.emptyTexts, "");
  EXPECT_GT(check.glyphPixels, 30 * static_cast<int>(texts.size()));
  EXPECT_EQ(check.mismatches, 0) << "pixels that the game's font does not draw there";
  EXPECT_EQ(check.touchingTexts, "");
}

// The camp and its screens with the game's own pictures, tables and font,
// kept as artefacts for a person to look at.
class CampScreenshotTest : public StartedLibraryTest {
 protected:
  // Uses the game's font and the repository's data folder. The skin flag is reset so the skin is
  // loaded again from that folder.
  void SetUp() override {
    StartedLibraryTest::SetUp();
    UseGameFont();
    SetGameDataFolder(RepositoryDataFolder().c_str());
    CDataManager::GetInstance().windowSkinLoaded = 0;
    ASSERT_EQ(SelectDrawTarget(-2), 0);
  }
  void TearDown() override {
    // Resets the skin flag and the data folder so later tests load their own skin.
    CDataManager::GetInstance().windowSkinLoaded = 0;
    SetGameDataFolder("..\\data");
    StartedLibraryTest::TearDown();
  }
  void Shot(CGame& game, const char* name) {
    ClearDrawTarget(nullptr);
    game.Draw();
    WritePngFile(std::string(TEST_ARTIFACT_DIR) + "/" + name, 320, 240, ScreenPixel);
  }
};

TEST_F(CampScreenshotTest, CampMenuArrangementMagicAndStatus) {
  CGame game;
  {
    ErrorMessageCapture errors;
    game.party.Init();
    // Characters 1 to 4, one in each slot. Any loading error fails the test and prints the first
    // message.
    for (int n = 1; n <= kPartyMemberSlots; ++n) game.party.AddMember(n, n);
    ASSERT_TRUE(errors.Messages().empty()) << errors.Messages()[0];
  }
  const int jobs[] = {JOB_NONE, JOB_BLACK_MAGE, JOB_WARRIOR, JOB_WHITE_MAGE};
  for (int i = 0; i < kPartyMemberSlots; ++i) game.party.GetMember(i)->job = jobs[i];
  // A fallen member and a back-row member, so the screenshots show both picture kinds.
  game.party.GetMember(2)->hp = 0;
  game.party.GetMember(3)->backRow = 1;
  game.party.money = 2000;
  game.playTime = 3900;
  ASSERT_NE(game.cursor.Load(), 0);
  game.camp.Init(&game.party);
  game.camp.Hide();
  game.SetMode();
  game.camp.Open();
  game.PushMode(MODE_CAMP);
  CManipulator& keyboard = game.keyboard;
  const auto press = [&](int key) {
    for (std::initializer_list<int> held : {std::initializer_list<int>{key}, {}}) {
      PressKeys(&keyboard, held);
      game.camp.Update(keyboard);
    }
  };
  PressKeys(&keyboard, {});
  game.camp.Update(keyboard);  // the focus on the camp menu
  Shot(game, "game_camp.png");
  {
    SCOPED_TRACE("camp");
    ExpectTextsAsLaidOut(CampTexts(game), CampPictures(game));
  }
  // Arranging with row 1 marked, so the screenshot shows the formation tag and a mark.
  press(KEY_LEFT);
  press(KEY_DOWN);
  press(KEY_X);
  ASSERT_EQ(game.camp.formation.visible, 1);
  Shot(game, "game_camp_arranging.png");
  {
    SCOPED_TRACE("arranging");
    ExpectTextsAsLaidOut(CampTexts(game, true), CampPictures(game));
  }
  // The first Z clears the mark and the second ends arranging. DOWN and X then choose a member for
  // まほう.
  press(KEY_Z);
  press(KEY_Z);
  press(KEY_DOWN);
  press(KEY_X);
  ASSERT_EQ(game.camp.partyWindow.chooseForScreen, 1);
  Shot(game, "game_camp_choosing.png");
  {
    SCOPED_TRACE("choosing");
    ExpectTextsAsLaidOut(CampTexts(game), CampPictures(game));
  }
  // Row 1 is chosen for the magic screen, whose only picture is the cursor.
  press(KEY_DOWN);
  press(KEY_X);
  ASSERT_EQ(game.camp.magic.visible, 1);
  Shot(game, "game_camp_magic.png");
  {
    SCOPED_TRACE("magic");
    const CPlayerChar* shown = game.party.GetMember(game.camp.magic.memberIndex);
    ASSERT_NE(shown, nullptr);
    ExpectTextsAsLaidOut(MagicTexts(*shown), {PictureAt(game.cursor.x, game.cursor.y, 16, 16)});
  }
  // Back on the camp menu at まほう, two DOWNs reach ステータス, and X twice takes the row the party
  // cursor rests on.
  press(KEY_Z);
  press(KEY_DOWN);
  press(KEY_DOWN);
  press(KEY_X);
  press(KEY_X);
  ASSERT_EQ(game.camp.status.visible, 1);
  Shot(game, "game_camp_status.png");
  {
    SCOPED_TRACE("status");
    const CPlayerChar* shown = game.party.GetMember(game.camp.status.memberIndex);
    ASSERT_NE(shown, nullptr);
    ExpectTextsAsLaidOut(StatusTexts(*shown), {PictureAt(6, 10, 24, 24)});
  }
  // Members are removed before the game object goes away.
  game.party.ClearMembers();
}

}  // namespace
