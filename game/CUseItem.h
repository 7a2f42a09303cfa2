// The rules of using an item outside a battle: which items can be used at
// all, and what each does to a member. Each effect returns 1 when it took
// effect, so that the item is consumed, and 0 (changing nothing) when it
// would not help the member.
#ifndef MOONLITCAIRN_CUSEITEM_H
#define MOONLITCAIRN_CUSEITEM_H

#include <stdint.h>

class CBattle;
class CGame;
class CPlayerParty;

// The ordinary items that can be used, by the effect they have.
enum UsableItemId : int32_t {
  ITEM_RECOVER_HP = 1,
  ITEM_CURE_POISON = 2,
  ITEM_RECOVER_MP = 3,
  ITEM_FIELD_ONLY = 4,  // usable only on the field of one map, with no effect of its own
  ITEM_REVIVE = 5,
};

class CUseItem {
 public:
  // The one object, made on first use.
  static CUseItem* GetInstance();
  virtual ~CUseItem();

  // 1 for items 1, 2, 3 and 5; item 4 only on the field of map 1; never any
  // other id, weapons and armour included.
  int CanUse(int itemId) const;
  // Item 1: 45 to 55 HP, refused at full HP and for a fallen member (a
  // fallen member cannot be healed).
  int RecoverHP(int memberIndex);
  // Item 2: clears the status word, refused when it is already 0.
  int CurePoison(int memberIndex);
  // Item 3: 25 to 35 MP, refused at full MP.
  int RecoverMP(int memberIndex);
  // Item 5: a fallen member comes back with max HP / 10 + 1; refused for
  // the living.
  int Revive(int memberIndex);

  // Set by the game when it starts.
  CBattle* battle = nullptr;
  CGame* game = nullptr;
  CPlayerParty* party = nullptr;

 private:
  CUseItem();
};

#endif
