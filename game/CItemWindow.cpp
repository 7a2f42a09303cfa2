/*
 * Builds the item screen from a title tag, the top menu, a description, the item list, a job
 * window and a target window, and moves focus between them as each reports OnSelect or OnCancel.
 * Init must run first: it fills windows, which Show walks to show or hide every part. Picking
 * equipment swaps the list for the job window. Picking a usable item opens the target window,
 * whose choice applies the effect and removes one of the item from the party.
 */
#include "CItemWindow.h"

#include <stdio.h>

#include "CPlayerParty.h"
#include "CSubScreenOwner.h"
#include "CUseItem.h"

CItemWindow::CItemWindow() = default;

CItemWindow::CItemWindow(CCursor* sharedCursor)
    : menu(sharedCursor),
      list(sharedCursor),
      jobWindow(sharedCursor),
      targetWindow(sharedCursor) {}

int CItemWindow::Init(CSubScreenOwner* camp, CPlayerParty* itemParty) {
  owner = camp;
  party = itemParty;
  // Cleared first so that a second Init does not push each part twice.
  windows.clear();
  titleTag.x = 0;
  titleTag.y = 0;
  titleTag.width = 70;
  titleTag.height = 28;
  titleTag.CopyWindowSkin();
  snprintf(titleTag.text, sizeof titleTag.text, "%s", "アイテム");
  windows.push_back(&titleTag);
  menu.Init(this);
  windows.push_back(&menu);
  description.Init(this);
  windows.push_back(&description);
  list.Init(party, this);
  windows.push_back(&list);
  jobWindow.Init(this);
  windows.push_back(&jobWindow);
  targetWindow.Init(party, this);
  windows.push_back(&targetWindow);
  return 1;
}

int CItemWindow::Load() { return 0; }

void CItemWindow::Update() {}

void CItemWindow::Draw() {
  if (visible) CCoWndManager::Draw();
}

void CItemWindow::Release() {}

void CItemWindow::Show(int v) {
  visible = v;
  for (CFrameWindow* window : windows) window->SetVisible(v);
}

void CItemWindow::OpenFromCamp() {
  Show(1);
  // The camp opens on the ordinary items with the cursor on the first. The job and target windows
  // are hidden again, even though Show just made them visible.
  list.keyItemFlag = 0;
  list.Refresh();
  SetFocus(&list);
  list.SetCursorIndex(0);
  jobWindow.SetVisible(0);
  targetWindow.SetVisible(0);
}

void CItemWindow::OnSelect(CFrameWindow* window, int index) {
  if (window == &menu) {
    switch (index) {
      case ITEM_MENU_USE:
        list.keyItemFlag = 0;
        list.Refresh();
        SetFocus(&list);
        list.SetCursorIndex(0);
        break;
      case ITEM_MENU_SORT:
        // The list leaves key-item mode before the party sorts, then refreshes again to show the
        // new order.
        list.keyItemFlag = 0;
        list.Refresh();
        party->SortItems();
        list.Refresh();
        menu.SetCursorIndex(ITEM_MENU_USE);
        break;
      case ITEM_MENU_KEY_ITEMS:
        list.SetCursorIndex(0);
        list.keyItemFlag = 1;
        list.Refresh();
        menu.SetCursorIndex(ITEM_MENU_KEY_ITEMS);
        break;
      default:
        break;
    }
  } else if (window == &list) {
    const ItemStack* stack = party->GetItem(index);
    // A null stack means there is no item at that index, and no window opens.
    if (stack == nullptr) return;
    if (stack->item.IsEquipment()) {
      jobWindow.item = stack->item;
      jobWindow.SetVisible(1);
      list.SetVisible(0);
      SetFocus(&jobWindow);
    } else if (CUseItem::GetInstance()->CanUse(stack->item.id)) {
      itemInUse = stack->item;
      targetWindow.SetVisible(1);
      SetFocus(&targetWindow);
    }
  } else if (window == &jobWindow) {
    jobWindow.SetVisible(0);
    list.SetVisible(1);
    SetFocus(&list);
  } else if (window == &targetWindow) {
    if (itemInUse.IsEquipment()) return;
    CUseItem& use = *CUseItem::GetInstance();
    int used = 0;
    switch (itemInUse.id) {
      case ITEM_RECOVER_HP:
        used = use.RecoverHP(index);
        break;
      case ITEM_CURE_POISON:
        used = use.CurePoison(index);
        break;
      case ITEM_RECOVER_MP:
        used = use.RecoverMP(index);
        break;
      case ITEM_REVIVE:
        used = use.Revive(index);
        break;
      default:
        break;
    }
    // Only an effect that reports 1 uses up the item. A 0 from RemoveItem closes the target window
    // and returns focus to the list.
    if (used != 1) return;
    if (party->RemoveItem(itemInUse.id, 1) == 0) {
      targetWindow.SetVisible(0);
      SetFocus(&list);
    }
    list.Refresh();
  }
}

void CItemWindow::OnCancel(CFrameWindow* window) {
  if (window == &menu) {
    Show(0);
    owner->ShowAgain();
  } else if (window == &list) {
    SetFocus(&menu);
    menu.SetCursorIndex(ITEM_MENU_USE);
  } else if (window == &targetWindow) {
    targetWindow.SetVisible(0);
    SetFocus(&list);
  }
}
