/*
 * Builds and draws the battle's party window, one row per occupied member slot, and steps each
 * member's time gauge once per Update. Init and Draw count rows the same way, skipping empty
 * slots, so a gauge sits in the same row as its member's name and HP.
 */
#include "CPlayerPartyWindow.h"

#include <stdio.h>

#include "CCursor.h"
#include "CPlayerBattle.h"
#include "CPlayerChar.h"
#include "GameColors.h"
#include "Ombrel.h"

namespace {

// Column offsets are from the window's left edge; rows are 15 pixels apart from 8 pixels below its
// top.
constexpr int kNameLeft = 10;
constexpr int kHpLeft = 85;
constexpr int kGaugeLeft = 120;
constexpr int kRowTop = 8;
constexpr int kRowStep = 15;

}  // namespace

CPlayerPartyWindow::CPlayerPartyWindow() = default;

int CPlayerPartyWindow::Init(CPlayerParty* battleParty) {
  party = battleParty;
  x = 130;
  y = 170;
  width = 190;
  height = 70;
  int result = CopyWindowSkin();
  int row = 0;
  // row counts only occupied slots, so the second member shown gets the second row whatever its
  // slot number.
  for (int slot = 0; slot < kPartyMemberSlots; ++slot) {
    if (party == nullptr || party->GetMember(slot) == nullptr) continue;
    CAtbGauge& gauge = gauges[slot];
    gauge.x = x + kGaugeLeft;
    gauge.y = y + kRowTop + kRowStep * row;
    gauge.value = 0;
    // Any picture the gauge held is freed before loading another.
    gauge.Release();
    // A failed gauge picture marks the gauge with -1 and the result 0, but the other gauges are
    // still loaded.
    if (!LoadSystemGraph("atb_gauge.png", &gauge.picture)) {
      gauge.picture = -1;
      result = 0;
    }
    ++row;
  }
  return result;
}

void CPlayerPartyWindow::Update() {
  CFrameWindow::Update();
  if (party == nullptr) return;
  for (int slot = 0; slot < kPartyMemberSlots; ++slot) {
    CPlayerChar* member = party->GetMember(slot);
    if (member == nullptr) continue;
    // The member's own battle sprite counts the frames the gauge steps on,
    // whatever stands in for its display.
    member->atbGauge = member->battle.AddAtb(member->atbGauge);
    const int value = member->atbGauge;
    // Only the shown value is clamped; the member keeps the value AddAtb returned.
    gauges[slot].value = value < 0 ? 0 : (value > 100 ? 100 : value);
    gauges[slot].Update();
  }
}

void CPlayerPartyWindow::Draw() {
  CFrameWindow::Draw();
  if (party == nullptr) return;
  int row = 0;
  for (int slot = 0; slot < kPartyMemberSlots; ++slot) {
    const CPlayerChar* member = party->GetMember(slot);
    if (member == nullptr) continue;
    const int rowY = y + kRowTop + kRowStep * row;
    DrawStringDefaultFont(x + kNameLeft, rowY, member->name, COLOR_WHITE, 0);
    char hp[16];
    // HP is right-aligned in five characters: 42 prints as three spaces and 42.
    snprintf(hp, sizeof hp, "%5d", member->hp);
    DrawStringDefaultFont(x + kHpLeft, rowY, hp, COLOR_WHITE, 0);
    gauges[slot].Draw();
    ++row;
  }
}

void CPlayerPartyWindow::Release() {
  for (CAtbGauge& gauge : gauges) gauge.Release();
}
