#include "CBattleCmdWindow.h"

#include "BattleAction.h"
#include "CBattleCmdSubWindow.h"
#include "CCoWndManager.h"
#include "CManipulator.h"

namespace {

constexpr int kEntryLeft = 10;
constexpr int kEntryTop = 8;
constexpr int kEntryStep = 15;

}  // namespace

CBattleCmdWindow::CBattleCmdWindow(CCursor* sharedCursor, CBattleCmdSubWindow& subCommandMenu)
    : CMenuWindow(sharedCursor), subMenu(subCommandMenu) {}

void CBattleCmdWindow::SetCommands(const int32_t commands[kBattleCommandRows]) {
  ClearItems();
  for (int i = 0; i < kBattleCommandRows; ++i) {
    if (commands[i] == CMD_NONE) continue;
    AddItem(commands[i], 1, kEntryLeft, kEntryTop + kEntryStep * i,
            GetBattleCommandName(commands[i]), 0, 0);
  }
}

void CBattleCmdWindow::Control(const CManipulator& keyboard) {
  // A hidden menu may still be the focused one (the battle hides the
  // command menu once an attack is chosen); it takes no keys.
  if (!visible) {
    CFrameWindow::Update();
    return;
  }
  CMenuWindow::Control(keyboard);
  if (!active || !visible || owner == nullptr) return;
  if (keyboard.IsTriggered(KEY_RIGHT)) {
    subMenu.SetVisible(1);
    owner->SetFocus(&subMenu);
    return;
  }
  if (keyboard.IsTriggered(KEY_Z)) {
    owner->OnCancel(this);
  } else if (active && keyboard.IsTriggered(KEY_X) && index >= 0 && index < GetItemCount()) {
    owner->OnSelect(this, entries[index]->id);
  }
}
