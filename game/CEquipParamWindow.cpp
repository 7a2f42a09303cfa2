/*
 * Draws the equipment screen's parameter panel. Each row shows the highlighted member's current
 * value and, while the item list is active, the value that member would have with the selected
 * item. The row table uses member pointers into the parameters, so one loop draws all rows. Init
 * must set the party and the owner before the first Draw.
 */
#include "CEquipParamWindow.h"

#include <stdio.h>

#include "CEquipWindow.h"
#include "CPlayerParty.h"
#include "GameColors.h"
#include "Ombrel.h"

namespace {

// value selects the parameter field; percent adds a percent sign; lowerIsBetter reverses which
// direction counts as better.
struct ParamRow {
  int y;
  const char* label;
  int32_t CharParams::*value;
  bool percent;
  bool lowerIsBetter;
};

const ParamRow kRows[] = {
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

// Equal values are white, better ones gold and worse ones gray; for equipment weight, 12 against
// 10 gives gray.
ColorCode CompareColour(int candidate, int current, bool lowerIsBetter) {
  if (candidate == current) return COLOR_WHITE;
  return (candidate > current) != lowerIsBetter ? COLOR_GOLD : COLOR_GRAY;
}

}  // namespace

CEquipParamWindow::CEquipParamWindow() = default;

int CEquipParamWindow::Init(CPlayerParty* memberParty, CEquipWindow* screen) {
  party = memberParty;
  owner = screen;
  x = 150;
  y = 85;
  width = 170;
  height = 155;
  return CopyWindowSkin();
}

void CEquipParamWindow::Draw() {
  CFrameWindow::Draw();
  const CPlayerChar* member = party->GetMember(owner->memberIndex);
  if (member == nullptr) return;
  // The item list has a candidate only while it holds the focus; otherwise only the current column
  // is drawn.
  const ItemData* candidate =
      owner->itemList.active ? owner->itemList.GetSelectedItem() : nullptr;
  CharParams with{};
  // Without a candidate, with stays zeroed and is never read.
  if (candidate != nullptr) member->CalcParamWith(&with, candidate, owner->currentSlot);
  char text[16];
  for (const ParamRow& row : kRows) {
    const int current = member->params.*row.value;
    DrawStringDefaultFont(x + 6, y + row.y, row.label, COLOR_WHITE, 0);
    snprintf(text, sizeof text, "%3d…", current);
    DrawStringDefaultFont(x + 106, y + row.y, text, COLOR_WHITE, 0);
    ColorCode colour = COLOR_WHITE;
    if (candidate != nullptr) {
      const int value = with.*row.value;
      colour = CompareColour(value, current, row.lowerIsBetter);
      snprintf(text, sizeof text, "%3d", value);
      DrawStringDefaultFont(x + 138, y + row.y, text, colour, 0);
    }
    // The percent sign takes the comparison colour, or white when there is no candidate.
    if (row.percent) DrawStringDefaultFont(x + 158, y + row.y, "％", colour, 0);
  }
}
