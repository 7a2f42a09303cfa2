/*
 * Loads an enemy's picture from its table id and, once loaded, moves it forward one frame at a
 * time: its time gauge, its slide-in or blinking attack pose, and its damage number. Damage shows
 * the number of the hit and keeps HP between 0 and the maximum. The enemy stops drawing once its
 * HP is 0 and its last number has faded. Random picks choose a living party member for an enemy or
 * a living enemy from the battle's list.
 */
#include "CEnemy.h"

#include <stdio.h>

#include <vector>

#include "BattleAction.h"
#include "CNumberAnimation.h"
#include "CPlayerParty.h"
#include "ErrorMessage.h"
#include "GameSettings.h"
#include "Ombrel.h"

CEnemy::CEnemy() { visible = 1; }

CEnemy::~CEnemy() = default;

int CEnemy::Load() {
  // Reloading frees the previous picture first, so that only one graph is held at a time.
  Release();
  char path[512];
  snprintf(path, sizeof path, "%s\\%s%03d.png", DataPath("enemy\\graphs").c_str(), "enemy_",
           values.id);
  const int graph = CreateGraphFromFile(path, 0);
  if (graph == -1) {
    ShowErrorMessage("画像読み込み失敗 [%s]", path);
    return 0;
  }
  picture = graph;
  int width = 0;
  int height = 0;
  QueryGraphSize(picture, &width, &height);
  pictureWidth = width;
  pictureHeight = height;
  // A newly loaded enemy has no queued action, and its gauge clock starts again from zero.
  queued = 0;
  frameCounter = 0;
  return 1;
}

void CEnemy::Draw() {
  if (!CheckVisible()) return;
  if (darkened) SetBrightRGB(128, 128, 128);
  PutGraph(x + offsetX, y + offsetY, picture, 1);
  if (darkened) SetBrightRGB(255, 255, 255);
  number.Draw();
}

void CEnemy::Release() {
  if (picture != -1) RemoveGraph(picture, 0);
  picture = -1;
}

void CEnemy::Update() { UpdateWithSpeed(ReadDebugSetting("Battle", "EnemyATBSpeed", 0)); }

void CEnemy::UpdateWithSpeed(int atbSpeed) {
  ++frameCounter;
  values.atbGauge = StepAtbGauge(values.atbGauge, frameCounter, atbSpeed);
  number.Update();
  if (poseFrames == 0) return;
  // remaining is the number of frames left after this one, so the pose's last frame sees 0.
  const int remaining = --poseFrames;
  switch (pose) {
    case ENEMY_POSE_IDLE:
      offsetX = 0;
      offsetY = 0;
      break;
    case ENEMY_POSE_SLIDE_IN:
      offsetX += 2;
      break;
    case ENEMY_POSE_ATTACK:
      // Two of every six frames are dark; with 14 frames, for example, remaining 13, 12, 7, 6, 1
      // and 0 are dark.
      darkened = remaining % 6 == 0 || remaining % 6 == 1 ? 1 : 0;
      break;
  }
  // When a pose ends the enemy goes back to its resting place and full brightness.
  if (remaining == 0) {
    pose = ENEMY_POSE_IDLE;
    offsetX = 0;
    offsetY = 0;
    darkened = 0;
  }
}

void CEnemy::StartPose(EnemyPose newPose, int frames, int newOffsetX, int newOffsetY) {
  pose = newPose;
  poseFrames = frames;
  offsetX = newOffsetX;
  offsetY = newOffsetY;
}

void CEnemy::Damage(int value) {
  if (values.hp <= 0 && value < 0) return;
  // The magnitude is taken in 64 bits so that negating the lowest int cannot overflow, then it is
  // capped for display.
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  const int shown = magnitude > INT32_MAX ? INT32_MAX : static_cast<int>(magnitude);
  const int digits = NumberDigitCount(shown);
  // The number is centred under the picture at 8 pixels a digit: a picture 64 wide with 3 digits
  // puts it at x + 20.
  number.Start(x + (pictureWidth - 8 * digits) / 2, y + pictureHeight - 12, shown,
               DamageNumberColour(value));
  // For example, hp 10 with value 25 becomes 0, and hp 95 healed by -10 with maxHp 100 becomes
  // 100.
  int64_t hp = static_cast<int64_t>(values.hp) - value;
  if (hp < 0) hp = 0;
  if (hp > values.maxHp) hp = values.maxHp;
  values.hp = static_cast<int32_t>(hp);
  printf("[%s] 残りHP [%d]\n", values.name, values.hp);
}

bool CEnemy::CheckVisible() {
  // Once cleared, visible is never set again here.
  if (values.hp <= 0 && !number.IsVisible()) visible = 0;
  return visible != 0;
}

namespace {

int PickOne(const std::vector<int>& candidates) {
  // With no candidates the result is -1.
  if (candidates.empty()) return -1;
  return candidates[static_cast<size_t>(RollRandomIndex(static_cast<int>(candidates.size())))];
}

}  // namespace

int CEnemy::SelectTarget(const CPlayerParty& party) const {
  std::vector<int> living;
  for (int slot = 0; slot < kPartyMemberSlots; ++slot) {
    const CPlayerChar* member = party.GetMember(slot);
    if (member != nullptr && member->hp > 0) living.push_back(slot);
  }
  return PickOne(living);
}

int GetRandomEnemy(const std::vector<std::unique_ptr<CEnemy>>& enemies) {
  std::vector<int> living;
  for (size_t i = 0; i < enemies.size(); ++i) {
    if (enemies[i]->values.hp > 0) living.push_back(static_cast<int>(i));
  }
  return PickOne(living);
}
