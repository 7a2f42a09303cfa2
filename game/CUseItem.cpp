/*
 * Carries out the item effects on a party member by its slot, through the party the game sets on
 * the single instance. Each effect checks whether it would help and returns 0 before changing
 * anything; otherwise it applies the effect and returns 1, the signal for the caller to consume
 * the item.
 */
#include "CUseItem.h"

#include "CGame.h"
#include "CPlayerParty.h"
#include "Ombrel.h"

namespace {

constexpr int kHealBase = 45;
constexpr int kMpBase = 25;
// GetRandomInt(1000) % 11 gives 0 to 10, so HP items heal 45 to 55 and MP items restore 25 to 35.
constexpr int kSpread = 11;  // both add 0 to 10 at random
constexpr int kRandomMax = 1000;
constexpr int kFieldOnlyItemMap = 1;  // the map where ITEM_FIELD_ONLY can be used

}  // namespace

CUseItem::CUseItem() = default;

CUseItem::~CUseItem() = default;

CUseItem* CUseItem::GetInstance() {
  static CUseItem instance;
  return &instance;
}

int CUseItem::CanUse(int itemId) const {
  switch (itemId) {
    case ITEM_RECOVER_HP:
    case ITEM_CURE_POISON:
    case ITEM_RECOVER_MP:
    case ITEM_REVIVE:
      return 1;
    case ITEM_FIELD_ONLY:
      // Without a game the mode and map cannot be checked, so the item is refused.
      if (game == nullptr) return 0;
      return game->GetMode() == MODE_FIELD && game->map.mapId == kFieldOnlyItemMap ? 1 : 0;
    default:
      return 0;
  }
}

int CUseItem::RecoverHP(int memberIndex) {
  CPlayerChar* member = party != nullptr ? party->GetMember(memberIndex) : nullptr;
  if (member == nullptr || member->hp >= member->params.maxHp) return 0;
  // The heal would be ignored at 0 HP; refusing keeps the item.
  if (member->hp <= 0) return 0;
  // A negative damage heals, clamped to max HP, and shows the number in battle.
  member->Damage(-(kHealBase + GetRandomInt(kRandomMax) % kSpread));
  return 1;
}

int CUseItem::CurePoison(int memberIndex) {
  CPlayerChar* member = party != nullptr ? party->GetMember(memberIndex) : nullptr;
  if (member == nullptr || member->status == 0) return 0;
  member->status = 0;
  return 1;
}

int CUseItem::RecoverMP(int memberIndex) {
  CPlayerChar* member = party != nullptr ? party->GetMember(memberIndex) : nullptr;
  if (member == nullptr || member->mp >= member->params.maxMp) return 0;
  // DamageMP has no fallen check, so a fallen member's MP is restored too.
  member->DamageMP(-(kMpBase + GetRandomInt(kRandomMax) % kSpread));
  return 1;
}

int CUseItem::Revive(int memberIndex) {
  CPlayerChar* member = party != nullptr ? party->GetMember(memberIndex) : nullptr;
  if (member == nullptr || member->hp != 0) return 0;
  // HP is set directly: max HP 95 gives 95 / 10 + 1 = 10.
  member->hp = member->params.maxHp / 10 + 1;
  return 1;
}
