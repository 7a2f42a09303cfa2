// The battle's sub-command menu beside the command menu: defend, pass and
// change. LEFT closes it; X and Z go to the owner (the battle).
#ifndef MOONLITCAIRN_CBATTLECMDSUBWINDOW_H
#define MOONLITCAIRN_CBATTLECMDSUBWINDOW_H

#include "CMenuWindow.h"

class CBattleCmdWindow;
class CCoWndManager;
class CManipulator;

class CBattleCmdSubWindow : public CMenuWindow {
 public:
  // The battle that owns both menus links this one to the command menu that
  // opens it as it builds them, so LEFT always has a menu to go back to.
  CBattleCmdSubWindow(CCursor* sharedCursor, CBattleCmdWindow& openedBy);

  // Records the owner, places the window beside the command menu and fills
  // its three entries; 1 when the window skin was available, else 0.
  int Init(CCoWndManager* newOwner);
  // While active and visible: UP and DOWN move the cursor; LEFT hides this
  // window and gives the focus back to the command menu; else Z reports a
  // cancel and X the entry to the owner.
  void Control(const CManipulator& keyboard) override;

  CCoWndManager* owner = nullptr;
  CBattleCmdWindow& commandMenu;
};

#endif
