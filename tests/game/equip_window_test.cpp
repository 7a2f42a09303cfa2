/*
 * Tests the equipment screen by driving it with simulated key presses and checking what results:
 * equipment slots, inventory counts, derived parameters and drawn pixels. Each test first writes
 * small weapon and armour tables into the fixture folder, then gives the party items and opens the
 * screen for member 1. EquipScreenTest's SetUp prepares the data files, the font, the cursor and a
 * party of two before Init binds the screen to the camp and party. Frame, Press and Choose feed
 * the screen's Control one frame at a time, and FakeCamp counts how often control returns to the
 * camp.
 */
#include "CEquipWindow.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCursor.h"
#include "CDataManager.h"
#include "CPlayerParty.h"
#include "CSubScreenOwner.h"
#include "ErrorMessage.h"
#include "GameEntry.h"
#include "window_fixture.h"

namespace {

// The colours a candidate's value takes in the value window: grey when worse than the current
// value, gold when better (see ValueTexts).
constexpr Rgb kGray = {144, 144, 144};
constexpr Rgb kGold = {255, 201, 10};

// Counts ShowAgain calls, so a test can see each time the screen hands control back to the camp.
class FakeCamp : public CSubScreenOwner {
 public:
  void ShowAgain() override { ++shown; }
  int shown = 0;
};

// A row of the weapon or armour table: id, group, kind, attack, defence,
// weight.
struct Gear {
  // In these tests kind picks the slot: 1 is the right hand, 2 the left hand and 5 the head. Group
  // is checked against the member's job.
  int id, group, kind, attack, defence, weight;
};

// Fills every column the readers expect, with the unspecified ones set to 0. The name is "gear"
// plus the id, which the list text is compared with. For example, {2001, 0, 1, 5, 0, 2} gives
// "2001,gear2001,10,x,0,1,5,0,0,0,0,2,100,0,0,0,0,0,0,0,0".
std::string GearRow(const Gear& g) {
  return std::to_string(g.id) + ",gear" + std::to_string(g.id) + ",10,x," +
         std::to_string(g.group) + "," + std::to_string(g.kind) + "," + std::to_string(g.attack) +
         "," + std::to_string(g.defence) + ",0,0,0," + std::to_string(g.weight) +
         ",100,0,0,0,0,0,0,0,0\r\n";
}

// Rewrites both files on every call, each starting with its two header lines. This replaces the
// previous case's tables, and an empty list leaves only the headers.
void WriteGearTables(const std::vector<Gear>& gear) {
  std::string weapons = "id\r\nname\r\n";
  std::string armour = "id\r\nname\r\n";
  // Ids below kFirstArmorId are weapons; all others go to the armour table.
  for (const Gear& g : gear) (g.id < kFirstArmorId ? weapons : armour) += GearRow(g);
  WriteFileBytes("fixture\\item\\Weapon.csv", weapons);
  WriteFileBytes("fixture\\item\\Armor.csv", armour);
}

class EquipScreenTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    for (const char* folder : {"fixture\\item", "fixture\\lvinfo", "fixture\\char"}) {
      _mkdir(folder);
    }
    // One normal item and a level-1 row for character 1, which AddMember and CalcParam read.
    WriteFileBytes("fixture\\item\\NormalItem.csv", "id\r\nname\r\n1,ポーション,10,x\r\n");
    WriteFileBytes("fixture\\lvinfo\\LvInfo001.csv", "id\r\nlevel\r\n1,0,100,50,12,9,5,4,6,29\r\n");
    // FALSE lets the copy overwrite a picture left by an earlier run.
    ASSERT_TRUE(CopyFileA((RepositoryDataFolder() + "\\char\\char_battle01.png").c_str(),
                          "fixture\\char\\char_battle01.png", FALSE));
    // The game's own font, so that the rows fit as they do in the game.
    UseGameFont();
    // The screen was built with this cursor, so the cursor must load before Init.
    ASSERT_EQ(cursor.Load(), 1);
    party.Init();
    {
      ErrorMessageCapture errors;  // the members' field sprites are not needed
      // Both members come from character 1, and the tests work on the second one, index 1.
      party.AddMember(1, 1);
      party.AddMember(1, 1);
    }
    ASSERT_NE(party.GetMember(1), nullptr);
    ASSERT_EQ(screen.Init(&camp, &party), 1);
  }

  void Frame(std::initializer_list<int> held) {
    PressKeys(&keyboard, held);
    screen.Control(keyboard);
  }
  // Holds the key for one frame and releases it for the next. Two presses of the same key in a row
  // are therefore separated by a frame without it.
  void Press(int key) {
    Frame({key});
    Frame({});
  }
  // The extra empty frame lets the screen take its first frame before any key is pressed.
  void Open(int member) {
    screen.OpenFromCamp(member);
    Frame({});
  }
  // From the menu, its entry decided.
  void Choose(int entry) {
    while (screen.menu.index < entry) Press(KEY_RIGHT);
    while (screen.menu.index > entry) Press(KEY_LEFT);
    // The menu index moves one step per press, so the loops above end exactly on the entry.
    Press(KEY_X);
  }
  // Dereferences without a check; SetUp asserts that member 1 exists.
  CPlayerChar& Member() { return *party.GetMember(1); }

  CCursor cursor;
  CPlayerParty party;
  FakeCamp camp;
  // Declared after cursor, so the pointer it keeps refers to an object that is already
  // constructed.
  CEquipWindow screen{&cursor};
  CManipulator keyboard;
};

TEST_F(EquipScreenTest, OpeningShowsTheMenuWithoutCandidates) {
  WriteGearTables({{2001, 0, 1, 5, 0, 2}});
  party.AddItem(1, 2001);
  screen.itemList.SetItems();
  Open(1);
  EXPECT_EQ(screen.visible, 1);
  EXPECT_EQ(screen.memberIndex, 1);
  EXPECT_EQ(screen.menu.visible, 1);
  EXPECT_EQ(screen.menu.active, 1);
  EXPECT_EQ(screen.titleTag.visible, 0);
  EXPECT_EQ(screen.charWindow.visible, 1);
  // Although the party holds 2001 and SetItems ran, opening shows only the menu, with no
  // candidates.
  EXPECT_EQ(screen.itemList.GetItemCount(), 0);
  EXPECT_EQ(screen.itemList.GetSelectedItem(), nullptr);
  Choose(4);  // "おわる"
  EXPECT_EQ(camp.shown, 1);
  EXPECT_EQ(screen.visible, 0);
  for (CFrameWindow* window : screen.windows) EXPECT_EQ(window->visible, 0);
  // Z on the menu also returns to the camp, here for member 0.
  Open(0);
  Press(KEY_Z);
  EXPECT_EQ(camp.shown, 2);
}

TEST_F(EquipScreenTest, EquippingAndRemovingKeepTheInventoryInStep) {
  WriteGearTables({{2001, 0, 1, 5, 0, 2}});
  party.AddItem(2, 2001);
  Member().CalcParam();
  const int attack = Member().params.attack;
  Open(1);
  Choose(0);  // "そうび"
  EXPECT_EQ(screen.charWindow.active, 1);
  EXPECT_EQ(screen.titleTag.visible, 1);
  EXPECT_EQ(screen.menu.visible, 0);
  ASSERT_EQ(screen.itemList.GetItemCount(), 1);
  EXPECT_EQ(screen.itemList.entries[0]->text, "gear2001");
  Press(KEY_X);
  EXPECT_EQ(screen.itemList.active, 1);
  Press(KEY_X);
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 2001);
  EXPECT_EQ(party.GetItemCount(2001), 1);
  // The weapon's attack of 5 is added, and the inventory went from 2 to 1.
  EXPECT_EQ(Member().params.attack, attack + 5);
  EXPECT_EQ(screen.charWindow.active, 1);
  // The same item again: one back, one taken.
  Press(KEY_X);
  Press(KEY_X);
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 2001);
  EXPECT_EQ(party.GetItemCount(2001), 1);
  // A slot without candidates takes no X.
  Press(KEY_DOWN);
  EXPECT_EQ(screen.currentSlot, 1);
  EXPECT_EQ(screen.itemList.GetItemCount(), 0);
  Press(KEY_X);
  EXPECT_EQ(screen.charWindow.active, 1);

  Press(KEY_Z);
  EXPECT_EQ(screen.menu.active, 1);
  EXPECT_EQ(screen.titleTag.visible, 0);
  Choose(2);  // "はずす"
  EXPECT_EQ(screen.charWindow.active, 1);
  Press(KEY_X);  // slot 1 is empty
  EXPECT_EQ(party.GetItemCount(2001), 1);
  Press(KEY_UP);
  EXPECT_EQ(screen.itemList.GetItemCount(), 0) << "removing lists no candidates";
  Press(KEY_X);
  // Removing puts the item back, so the count returns from 1 to 2.
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 0);
  EXPECT_EQ(party.GetItemCount(2001), 2);
  EXPECT_EQ(Member().params.attack, attack);

  Press(KEY_Z);
  Choose(1);  // "さいきょう"
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 2001);
  EXPECT_EQ(party.GetItemCount(2001), 1);
  EXPECT_EQ(screen.menu.active, 1);
  Choose(3);  // "すべてはずす"
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 0);
  EXPECT_EQ(party.GetItemCount(2001), 2);
  EXPECT_EQ(Member().params.attack, attack);
}

TEST_F(EquipScreenTest, StrongestTakesTheGreatestPositiveKeyEarliestOnATie) {
  struct Case {
    const char* what;
    std::vector<Gear> inventory;  // in inventory order
    Gear worn;                    // id 0: the slot starts empty
    int slot, expected;
  };
  // The key is attack for the hands and defence for the head. So the shield with defence 5 but
  // attack 0 stays off, and the helmet with defence 4 beats the one with attack 9 and defence 1.
  const Case cases[] = {
      {"greater attack", {{2001, 0, 1, 5, 0, 0}, {2002, 0, 1, 12, 0, 0}}, {}, 0, 2002},
      {"tie, earlier", {{2001, 0, 1, 7, 0, 0}, {2002, 0, 1, 7, 0, 0}}, {}, 0, 2001},
      {"tie, other order", {{2002, 0, 1, 7, 0, 0}, {2001, 0, 1, 7, 0, 0}}, {}, 0, 2002},
      {"keys not above 0", {{2001, 0, 1, 0, 9, 0}, {2002, 0, 1, -3, 0, 0}}, {}, 0, 0},
      {"worn item with key 0 comes off", {{2001, 0, 1, 0, 0, 0}}, {2003, 0, 1, 0, 4, 0}, 0, 0},
      {"worn item is the strongest", {{2001, 0, 1, 5, 0, 0}}, {2002, 0, 1, 12, 0, 0}, 0, 2002},
      {"head by defence", {{3001, 0, 5, 9, 1, 0}, {3002, 0, 5, 0, 4, 0}}, {}, 2, 3002},
      {"shield by attack", {{3003, 0, 2, 0, 5, 0}}, {}, 1, 0},
      {"job may not", {{2001, 4, 1, 20, 0, 0}, {2002, 5, 1, 3, 0, 0}}, {}, 0, 2002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Gear> gear = c.inventory;
    // The worn item's row must be in the tables for LoadItem, but it is not added to the
    // inventory.
    if (c.worn.id != 0) gear.push_back(c.worn);
    WriteGearTables(gear);
    // Inventory and slots are reset for each case so that one case cannot leak into the next.
    party.ClearItems();
    for (const Gear& g : c.inventory) party.AddItem(1, g.id);
    for (ItemData& slot : Member().equipment) slot = ItemData{};
    if (c.worn.id != 0) {
      ASSERT_EQ(CDataManager::GetInstance().LoadItem(c.worn.id, &Member().equipment[c.slot]), 1);
    }
    Member().job = JOB_BLACK_MAGE;  // group 4 is not for black mages, 5 is
    // EquipStrongest acts on memberIndex, which is set directly here without opening the screen.
    screen.memberIndex = 1;
    screen.EquipStrongest();
    EXPECT_EQ(Member().equipment[c.slot].id, c.expected);
    for (int s = 0; s < kEquipSlotCount; ++s) {
      if (s != c.slot) {
        EXPECT_EQ(Member().equipment[s].id, 0) << s;
      }
    }
    // Every item is either worn or back in the inventory, once.
    for (const Gear& g : gear) {
      // For "worn item is the strongest", 2002 stays worn (count 0) and 2001 stays in the
      // inventory (count 1). For "worn item with key 0 comes off", 2003 returns with count 1.
      EXPECT_EQ(party.GetItemCount(g.id), g.id == c.expected ? 0 : 1) << g.id;
    }
  }
}

TEST_F(EquipScreenTest, ShorterCandidateListBringsTheCursorBack) {
  WriteGearTables({{2001, 0, 1, 1, 0, 0}, {2002, 0, 1, 2, 0, 0}, {2003, 0, 1, 3, 0, 0}});
  for (int id : {2001, 2002, 2003}) party.AddItem(1, id);
  Open(1);
  Choose(0);
  Press(KEY_X);
  Press(KEY_DOWN);
  Press(KEY_DOWN);
  ASSERT_EQ(screen.itemList.index, 2);
  Press(KEY_X);  // the last stack of 2003 is worn now
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 2003);
  ASSERT_EQ(screen.itemList.GetItemCount(), 2);
  // With one stack fewer, the cursor moves from row 2 to the new last row, 1.
  EXPECT_EQ(screen.itemList.index, 1);
  Press(KEY_X);
  ASSERT_NE(screen.itemList.GetSelectedItem(), nullptr);
  EXPECT_EQ(screen.itemList.GetSelectedItem()->id, 2002);
  Press(KEY_X);
  EXPECT_EQ(Member().equipment[EQUIP_RIGHT_HAND].id, 2002);
  EXPECT_EQ(party.GetItemCount(2001), 1);
  EXPECT_EQ(party.GetItemCount(2002), 0);
  EXPECT_EQ(party.GetItemCount(2003), 1);
  // Past the end of the list there is no item.
  screen.itemList.index = 7;
  EXPECT_EQ(screen.itemList.GetSelectedItem(), nullptr);
  // An emptied list also yields no item.
  screen.itemList.ClearCandidates();
  EXPECT_EQ(screen.itemList.GetSelectedItem(), nullptr);
}

TEST_F(EquipScreenTest, ComparisonColoursShowBetterGoldAndWorseGrey) {
  // Worn: defence 2, weight 5. Candidates: defence 4 and weight 1, then
  // defence 1 and weight 9.
  WriteGearTables({{3002, 0, 5, 0, 4, 1}, {3003, 0, 5, 0, 1, 9}, {3004, 0, 5, 0, 2, 5}});
  party.AddItem(1, 3002);
  party.AddItem(1, 3003);
  ASSERT_EQ(CDataManager::GetInstance().LoadItem(3004, &Member().equipment[EQUIP_HEAD]), 1);
  Member().CalcParam();
  Open(1);
  Choose(0);
  Press(KEY_DOWN);
  Press(KEY_DOWN);
  ASSERT_EQ(screen.currentSlot, EQUIP_HEAD);
  // The candidate column (from x 288) of a row at window y + rowY.
  auto cell = [](int rowY, Rgb colour) {
    // A 32 by 12 box from x 288 to 320, with the row's top at window y 85 plus rowY.
    return AnyPixelIs(288, 85 + rowY, 320, 97 + rowY, colour);
  };
  ClearDrawTarget(nullptr);
  screen.Draw();
  EXPECT_FALSE(cell(90, kWhite) || cell(90, kGold) || cell(90, kGray)) << "no candidate yet";
  // The current values stand at x 256, which is 150 + 106.
  EXPECT_TRUE(AnyPixelIs(256, 85 + 90, 280, 97 + 90, kWhite)) << "the current value";
  EXPECT_TRUE(AnyPixelIs(308, 85 + 114, 320, 97 + 114, kWhite)) << "％ without a candidate";

  // X opens the candidate list with its first candidate, 3002, highlighted.
  Press(KEY_X);
  ClearDrawTarget(nullptr);
  screen.Draw();
  WritePngFile(std::string(TEST_ARTIFACT_DIR) + "/game_camp_equipment.png", 320, 240, ScreenPixel);
  struct Row {
    int rowY;
    Rgb lighter, heavier;  // the colour with each candidate
  };
  const Row rows[] = {
      {3, kWhite, kWhite},    // strength: unchanged
      {90, kGold, kGray},     // defence 4 or 1 against 2
      {138, kGold, kGray},    // weight 1 or 9 against 5: lower is better
  };
  for (const Row& r : rows) EXPECT_TRUE(cell(r.rowY, r.lighter)) << r.rowY;
  EXPECT_FALSE(cell(90, kWhite));
  // DOWN highlights 3003, which is heavier and weaker.
  Press(KEY_DOWN);
  ClearDrawTarget(nullptr);
  screen.Draw();
  for (const Row& r : rows) EXPECT_TRUE(cell(r.rowY, r.heavier)) << r.rowY;
  EXPECT_FALSE(cell(138, kGold));
}

TEST_F(EquipScreenTest, EmptyHandReadsBareOnlyWithoutATwoHandedGroup) {
  WriteGearTables({{3001, 0, 2, 0, 1, 0}, {3005, 2, 2, 0, 1, 0}});
  struct Case {
    int leftHand, bare;
  };
  const Case cases[] = {{0, 1}, {3001, 1}, {3005, 0}};
  // Opened once: Draw reads the member's left hand afresh on each case.
  Open(1);
  for (const Case& c : cases) {
    Member().equipment[EQUIP_LEFT_HAND] = ItemData{};
    if (c.leftHand != 0) {
      CDataManager::GetInstance().LoadItem(c.leftHand, &Member().equipment[EQUIP_LEFT_HAND]);
    }
    ClearDrawTarget(nullptr);
    screen.Draw();
    // The white box holds text when the hand is empty or holds 3001 (group 0), and none when it
    // holds 3005 (group 2).
    EXPECT_EQ(AnyPixelIs(100, 20, 140, 32, kWhite), c.bare != 0) << c.leftHand;
  }
}

// The value window's texts where the screen lays them out: labels at x + 6,
// the current values as "%3d…" at x + 106, with a candidate its values as
// "%3d" at x + 138 (gold when better, grey when worse; for the weight lower is
// better), and "％" at x + 158 behind the two evasion rows.
std::vector<PlacedText> ValueTexts(const CharParams& current, const CharParams* candidate) {
  struct Row {
    int y;
    const char* label;
    int32_t CharParams::*value;
    bool percent, lowerIsBetter;
  };
  const Row rows[] = {
      {3, "ちから", &CharParams::strength, false, false},
      {15, "たいりょく", &CharParams::stamina, false, false},
      {27, "すばやさ", &CharParams::agility, false, false},
      {39, "まりょく", &CharParams::magic, false, false},
      {51, "せいしん", &CharParams::spirit, false, false},
      {63, "うん", &CharParams::luck, false, false},
      {78, "こうげき", &CharParams::attack, false, false},
      {90, "ぼうぎょ", &CharParams::defence, false, false},
      {102, "まほうぼうぎょ", &CharParams::magicDefence, false, false},
      {114, "かいひりつ", &CharParams::evasion, true, false},
      {126, "まほうかいひ", &CharParams::magicEvasion, true, false},
      {138, "そうびのおもさ", &CharParams::equipWeight, false, true},
  };
  // The value window's origin; the rows' y values below are relative to it.
  const int x = 150, y = 85;
  std::vector<PlacedText> texts;
  char text[32];
  for (const Row& r : rows) {
    texts.push_back({x + 6, y + r.y, r.label, kWhite});
    // Right-aligns the current value to three digits and follows it with the ellipsis.
    snprintf(text, sizeof text, "%3d…", current.*r.value);
    texts.push_back({x + 106, y + r.y, text, kWhite});
    Rgb colour = kWhite;
    if (candidate != nullptr) {
      const int now = current.*r.value, then = candidate->*r.value;
      // Weight 1 against 5: (false) != true gives gold. Defence 1 against 2: (false) != false
      // gives grey. Equal values stay white.
      if (then != now) colour = (then > now) != r.lowerIsBetter ? kGold : kGray;
      snprintf(text, sizeof text, "%3d", then);
      texts.push_back({x + 138, y + r.y, text, colour});
    }
    // The sign takes the candidate's colour, or white when there is no candidate.
    if (r.percent) texts.push_back({x + 158, y + r.y, "％", colour});
  }
  return texts;
}

TEST_F(EquipScreenTest, ValuesStandInTheirColumnsWithTheCurrentOnesTrailedByAnEllipsis) {
  // A helmet of defence 4 and weight 3 for the empty head.
  WriteGearTables({{3002, 0, 5, 0, 4, 3}});
  party.AddItem(1, 3002);
  Member().CalcParam();
  // Both cases run on the same opened screen, the second continuing from the menu state the first
  // leaves.
  Open(1);
  struct Case {
    const char* state;
    bool candidate;
  };
  const Case cases[] = {{"menu", false}, {"candidate highlighted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Zero-initialised, and only filled when a candidate is highlighted.
    CharParams with{};
    if (c.candidate) {
      Choose(0);
      Press(KEY_DOWN);
      Press(KEY_DOWN);
      ASSERT_EQ(screen.currentSlot, EQUIP_HEAD);
      Press(KEY_X);
      ASSERT_EQ(screen.itemList.active, 1);
      // The member's parameters as if the highlighted helmet were on the head, which is what the
      // candidate column should show.
      Member().CalcParamWith(&with, screen.itemList.GetSelectedItem(), EQUIP_HEAD);
      // Makes sure the defence row exercises the gold case.
      ASSERT_GT(with.defence, Member().params.defence);
    }
    ClearDrawTarget(nullptr);
    screen.Draw();
    if (c.candidate) {
      WritePngFile(std::string(TEST_ARTIFACT_DIR) + "/game_camp_equipment_values.png", 320, 240,
                   ScreenPixel);
    }
    // No extra texts are allowed besides the expected ones, so any stray pixels in the checked
    // rows count as mismatches.
    const TextLayoutCheck check =
        CheckTextLayout(ValueTexts(Member().params, c.candidate ? &with : nullptr), {});
    EXPECT_EQ(check.emptyTexts, "");
    EXPECT_EQ(check.mismatches, 0) << "pixels that the game's font does not draw there";
    EXPECT_EQ(check.touchingTexts, "");
  }
}

}  // namespace
