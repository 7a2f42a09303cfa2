/*
 * Sets up the item screen's three-entry horizontal menu. It then passes Z and X presses to the
 * owning screen, after the base menu has had the keyboard.
 */
#include "CItemMenuWindow.h"

#include "CCoWndManager.h"
#include "CManipulator.h"

CItemMenuWindow::CItemMenuWindow() = default;

CItemMenuWindow::CItemMenuWindow(CCursor* sharedCursor) : CMenuWindow(sharedCursor) {}

int CItemMenuWindow::Init(CCoWndManager* screen) {
  owner = screen;
  x = 70;
  y = 0;
  width = 250;
  height = 28;
  horizontal = 1;
  wrap = 0;
  ClearItems();
  AddItem(ITEM_MENU_USE, 1, 25, 8, "つかう", 0, 0);
  AddItem(ITEM_MENU_SORT, 1, 90, 8, "せいとん", 0, 0);
  AddItem(ITEM_MENU_KEY_ITEMS, 1, 165, 8, "だいじなもの", 0, 0);
  return CopyWindowSkin();
}

void CItemMenuWindow::Control(const CManipulator& keyboard) {
  CMenuWindow::Control(keyboard);
  if (!active) return;
  // Keys reach the owner only while the menu is active. The base Control runs first either way.
  if (keyboard.IsTriggered(KEY_Z)) {
    owner->OnCancel(this);
  } else if (keyboard.IsTriggered(KEY_X)) {
    owner->OnSelect(this, index);
  }
}
