/*
 * Builds and changes a party member: Init loads level 1 values from the level table, fills HP and
 * MP and loads both sprites, and CalcParam turns the base values and equipment into the derived
 * values. Equip and Unequip move items between the member and its party's inventory but never
 * recompute the values, so callers follow them with CalcParam. Damage, DamageMP and AddExp keep
 * HP, MP and experience inside their limits, and Damage also drives the battle sprite's number,
 * hit pose and fallen frame.
 */
#include "CPlayerChar.h"

#include <stdio.h>
#include <string.h>

#include "CDataManager.h"
#include "CGame.h"
#include "CManipulator.h"
#include "CMapManager.h"
#include "CNumberAnimation.h"
#include "CPlayerParty.h"

namespace {

// The hit pose lasts 18 frames with the sprite shifted 4 pixels in x.
constexpr int kHitPoseFrames = 18;
constexpr int kHitPoseOffsetX = 4;

bool IsValidSlot(int slot) { return slot >= 0 && slot < kEquipSlotCount; }

// Takes a 64-bit value so a sum or negation of two ints can be checked before it is narrowed; hp
// 100 minus -2147483648 gives 2147483748, which clamps to high.
int ClampToInt(int64_t value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return static_cast<int>(value);
}

}  // namespace

// Any int is accepted; values outside 0 to 3 get the fallback text.
const char* JobName(int job) {
  static const char* const kNames[] = {"すっぴん", "せんし", "くろまどうし", "しろまどうし"};
  return job >= 0 && job < 4 ? kNames[job] : "ふめい";
}

const char* GetCharacterName(int characterNo) {
  switch (characterNo) {
    case 1:
      return "ディノ";
    case 2:
      return "マリア";
    case 3:
      return "ミリア";
    case 4:
      return "ジャックス";
    default:
      return "";
  }
}

int WalkFrame(int scrollX, int scrollY, int cellX, int cellY) {
  static const int kFrames[8] = {1, 0, 0, 1, 1, 2, 2, 1};
  // Only one of the two scroll offsets is expected to be non-zero; X wins when both are.
  const int scroll = scrollX != 0 ? scrollX : scrollY;
  const int step = (scroll < 0 ? -scroll : scroll) / 4;
  // A scroll of one cell is below 16 pixels, and cells alternate by parity.
  const int parity = ((cellX + cellY) % 2 + 2) % 2;
  // step & 3 repeats every 16 pixels of scroll; scrollX -9 gives step 2, and cell (3, 4) has
  // parity 1, so the frame is kFrames[6] = 2. The double modulo keeps parity 0 or 1 for negative
  // cells too: -3 % 2 is -1, then 1.
  return kFrames[(step & 3) + 4 * parity];
}

CPlayerChar::CPlayerChar() = default;
CPlayerChar::~CPlayerChar() = default;

int CPlayerChar::Init(CPlayerParty* owner, int characterNo, int pictureNo) {
  party = owner;
  characterNumber = characterNo;
  pictureNumber = pictureNo;
  // Equipment is emptied before CalcParam so a new member starts without bonuses.
  for (ItemData& slot : equipment) slot = ItemData{};
  // The base values must be loaded before CalcParam, and CalcParam must run before HP and MP are
  // filled from its maximums.
  CDataManager::GetInstance().LoadLvInfo(&base, 1, characterNo);
  snprintf(name, sizeof name, "%s", GetCharacterName(characterNo));
  level = 1;
  jobLevel = 1;
  CalcParam();
  hp = params.maxHp;
  mp = params.maxMp;
  commands[0] = CMD_FIGHT;
  commands[1] = CMD_NONE;
  commands[2] = CMD_NONE;
  commands[3] = CMD_ITEM;
  // Both sprites are loaded even when the first fails; the battle sprite gets this so it can read
  // the member's state.
  const int fieldLoaded = SetCharacter(characterNo, pictureNo);
  const int battleLoaded = battle.Load(characterNo, pictureNo, this);
  x = kPlayerScreenX;
  y = kPlayerScreenY;
  offsetX = 0;
  offsetY = 0;
  direction = DIR_UP;
  const CMapManager& map = CGame::GetInstance()->map;
  cellX = map.playerX;
  cellY = map.playerY;
  return fieldLoaded != 0 && battleLoaded != 0 ? 1 : 0;
}

void CPlayerChar::Release() {
  CCharacterObject::Release();
  battle.Release();
}

void CPlayerChar::UpdateField(CMapManager* map, const CManipulator& keyboard) {
  // The facing and the talk key only act between scrolls; the walk frame still follows the scroll
  // every frame.
  if (!map->IsScrolling()) {
    // Up, down, left, right is the order of precedence when several arrows are held.
    if (keyboard.IsHeld(KEY_UP)) {
      direction = DIR_UP;
    } else if (keyboard.IsHeld(KEY_DOWN)) {
      direction = DIR_DOWN;
    } else if (keyboard.IsHeld(KEY_LEFT)) {
      direction = DIR_LEFT;
    } else if (keyboard.IsHeld(KEY_RIGHT)) {
      direction = DIR_RIGHT;
    }
    if (keyboard.IsTriggered(KEY_X)) map->CheckFront(direction);
  }
  UpdateWalkFrame(*map);
}

void CPlayerChar::UpdateWalkFrame(const CMapManager& map) {
  cellX = map.playerX;
  cellY = map.playerY;
  stepFrame = WalkFrame(map.scrollX, map.scrollY, cellX, cellY);
}

void CPlayerChar::CalcParamInto(CharParams* out, const ItemData* const slots[kEquipSlotCount],
                                int candidateSlot) const {
  // An empty slot holds item 0; a candidate counts whatever its id.
  auto counts = [&](int i) {
    // A null entry never counts, which is how CalcParamWith makes a null candidate an empty slot.
    return slots[i] != nullptr && (i == candidateSlot || slots[i]->id != 0);
  };
  *out = CharParams{};
  LevelParams values = base;
  // First pass: the base bonuses of all counted items, so the battle values below come from the
  // final base values.
  for (int i = 0; i < kEquipSlotCount; ++i) {
    if (!counts(i)) continue;
    const ItemData* item = slots[i];
    values.maxHp += item->baseBonus.maxHp;
    values.maxMp += item->baseBonus.maxMp;
    values.strength += item->baseBonus.strength;
    values.stamina += item->baseBonus.stamina;
    values.agility += item->baseBonus.agility;
    values.magic += item->baseBonus.magic;
    values.spirit += item->baseBonus.spirit;
    values.luck += item->baseBonus.luck;
  }
  static_cast<LevelParams&>(*out) = values;
  out->attack = values.strength;
  out->defence = values.stamina;
  out->magicDefence = values.spirit;
  // Integer division: luck 27 adds 2 to evasion and magic evasion.
  out->evasion = values.luck / 10;
  out->magicEvasion = values.spirit + values.luck / 10;
  out->equipWeight = 0;
  // Second pass: the items' own battle bonuses on top; strength 12 with a weapon of strength +3
  // and attack +10 gives attack 25.
  for (int i = 0; i < kEquipSlotCount; ++i) {
    if (!counts(i)) continue;
    const ItemData* item = slots[i];
    out->attack += item->battleBonus.attack;
    out->defence += item->battleBonus.defence;
    out->magicDefence += item->battleBonus.magicDefence;
    out->evasion += item->battleBonus.evasion;
    out->magicEvasion += item->battleBonus.magicEvasion;
    out->equipWeight += item->battleBonus.weight;
  }
}

void CPlayerChar::CalcParam() {
  const ItemData* slots[kEquipSlotCount];
  for (int i = 0; i < kEquipSlotCount; ++i) slots[i] = &equipment[i];
  // -1 matches no slot, so each slot counts only by its item id.
  CalcParamInto(&params, slots, -1);
}

void CPlayerChar::CalcParamWith(CharParams* out, const ItemData* candidate, int slot) const {
  const ItemData* slots[kEquipSlotCount];
  // The other slots keep the member's own items; only the given slot is replaced.
  for (int i = 0; i < kEquipSlotCount; ++i) slots[i] = i == slot ? candidate : &equipment[i];
  CalcParamInto(out, slots, slot);
}

int CPlayerChar::Equip(int slot, const ItemData* item) {
  if (!IsValidSlot(slot)) return 0;
  if (item == nullptr) return Unequip(slot);
  // Copy before the inventory may delete the stack the item came from.
  equipment[slot] = *item;
  // Without a party the item is equipped without leaving any inventory.
  if (party != nullptr) party->RemoveItem(equipment[slot].id, 1);
  return 1;
}

int CPlayerChar::Unequip(int slot) {
  if (!IsValidSlot(slot)) return 0;
  // An empty slot (id 0) needs no room and is simply cleared.
  if (equipment[slot].id != 0 && party != nullptr && party->AddItem(1, equipment[slot].id) == 0) {
    // The inventory has no room for it: it stays on rather than being lost.
    return 0;
  }
  equipment[slot] = ItemData{};
  return 1;
}

void CPlayerChar::Damage(int value) {
  // A heal on a fallen member does nothing at all, not even a number.
  if (hp <= 0 && value < 0) return;
  if (battle.IsInBattle()) {
    // Negated in 64 bits so -2147483648 gives 2147483648, which the clamp turns into INT32_MAX.
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    battle.ShowNumber(ClampToInt(magnitude, 0, INT32_MAX), DamageNumberColour(value));
    // HP is checked before the blow is applied, so the blow that fells a member still starts the
    // hit pose.
    if (hp > 0) battle.StartPose(POSE_HIT, kHitPoseFrames, kHitPoseOffsetX, 0);
  }
  const int64_t left = static_cast<int64_t>(hp) - value;
  // Reaching 0 or below fells the member and sets the fallen frame; a heal clamps to max HP, so hp
  // 90, max 100, value -20 ends at 100.
  if (left <= 0) {
    hp = 0;
    battle.frameIndex = kFallenFrame;
  } else {
    hp = ClampToInt(left, 0, params.maxHp);
  }
}

void CPlayerChar::DamageMP(int value) {
  const int64_t left = static_cast<int64_t>(mp) - value;
  // There is no fallen check here: a negative value raises MP of any member, up to max MP.
  mp = left <= 0 ? 0 : ClampToInt(left, 0, params.maxMp);
}

bool CPlayerChar::LevelUpOnce() {
  // A table that ends before level 99 ends the levels there, rather than
  // raising the member without values to raise it to.
  int nextExp = 0;
  if (!CDataManager::GetInstance().LoadLvExp(level + 1, characterNumber, &nextExp)) {
    return false;
  }
  // The difference is taken in 64 bits; a positive result means the experience is still short of
  // the next level.
  if (nextExp - static_cast<int64_t>(exp) > 0) return false;
  printf("[%s] Lvアップ [%d] → [%d]\n", name, level, level + 1);
  ++level;
  // HP and MP stay as they were; only the base and derived values change.
  CDataManager::GetInstance().LoadLvInfo(&base, level, characterNumber);
  CalcParam();
  return true;
}

int CPlayerChar::AddExp(int gained) {
  // At the top level the experience is not added at all.
  if (level >= kMaxLevel) return 0;
  // A negative gain can lower experience, but never below 0.
  exp = ClampToInt(static_cast<int64_t>(exp) + gained, 0, kMaxExp);
  bool raised = false;
  while (level < kMaxLevel && LevelUpOnce()) raised = true;
  return raised ? 1 : 0;
}
