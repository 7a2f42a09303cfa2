/*
 * Keeps the field map the player walks. LoadMap fills the layers and hands the event layer to the
 * object list. MovePlayer checks the target cell's pass value and sets scroll offsets, which
 * UpdateScroll eases back to 0; DrawLayer and DrawObjects draw the cells around the player shifted
 * by that scroll. A cell's pass value combines the pass layer, a visible object on the cell and
 * the player's own cell. CheckFront finds the object ahead, looking across counters, and starts
 * its script through the event runner when its trigger is a button.
 */
#include "CMapManager.h"

#include "CDataManager.h"
#include "CDrawable.h"
#include "CGame.h"
#include "GameSettings.h"
#include "Ombrel.h"

bool IsPassable(int passValue) {
  // The debug setting is consulted on every call, so a change applies without reloading the map.
  if (ReadDebugSetting("Map", "IgnorePassFlag", 0) != 0) return true;
  // The cast matches the 16-bit layer values, so a value of -1 is compared as 65535 and passes.
  switch (static_cast<uint16_t>(passValue)) {
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case kPassCounter:
      return false;
    default:
      return true;
  }
}

CMapManager::CMapManager() {
  // The data manager must outlive the map manager, whose destructor releases
  // the chips through it; being built first, it is destroyed last.
  CDataManager::GetInstance();
}

CMapManager::~CMapManager() {
  data.FreeLayers();
  CDataManager::GetInstance().ReleaseMapChips();
  chipSets.clear();
  event.Clear();
}

int CMapManager::LoadMap(int newMapId) {
  mapId = newMapId;
  event.Clear();
  event.width = 0;
  event.height = 0;
  data.FreeLayers();
  const int loaded = CDataManager::GetInstance().LoadMap(&data, newMapId);
  if (!loaded) return 0;
  event.width = data.eventWidth;
  event.height = data.eventHeight;
  // The swap moves the event layer without copying it. Data's event layer receives the empty
  // vector that event.Clear left behind.
  event.layer.swap(data.layers[MAP_LAYER_EVENT]);
  return 1;
}

void CMapManager::UpdateScroll(int speedMode) {
  scrollMode = speedMode;
  // In mode 1 the step is 2, so a 16-pixel offset reaches 0 in 8 frames. A remainder smaller than
  // the step snaps straight to 0.
  const int step = speedMode == 1 ? 2 : speedMode == 2 ? 4 : 1;
  for (int32_t* offset : {&scrollX, &scrollY}) {
    if (*offset > 0) {
      *offset = *offset > step ? *offset - step : 0;
    } else if (*offset < 0) {
      *offset = *offset < -step ? *offset + step : 0;
    }
  }
}

void CMapManager::DrawLayer(int layer) {
  if (layer < MAP_LAYER_TILE0 || layer > MAP_LAYER_TILE2 || !data.HasLayers()) return;
  const int32_t chipSetId = data.chipSetIds[layer];
  const auto sheet = chipSets.find(chipSetId);
  if (sheet == chipSets.end()) return;
  const CDataManager& manager = CDataManager::GetInstance();
  // Each animation frame lasts two counter ticks, cycling through 256 frames.
  const uint32_t frame = (animationCounter / 2) % 256;
  for (int y = playerY - 8; y <= playerY + 8; ++y) {
    if (!data.wrap && (y < 0 || y >= data.height)) continue;
    for (int x = playerX - 11; x <= playerX + 11; ++x) {
      if (!data.wrap && (x < 0 || x >= data.width)) continue;
      // A map that wraps is seen across its edges as the player walks across
      // them: the cells of the opposite side.
      const uint16_t value =
          data.GetCell(layer, WrapCell(x, data.width), WrapCell(y, data.height));
      if (value == 0) continue;
      // With no scroll, the player's column lands at (0 + 10) * 16 - 8 = 152, which is
      // kPlayerScreenX. The player's row lands at 7 * 16 = 112, one half cell below
      // kPlayerScreenY.
      const int screenX = scrollX + (x - playerX + 10) * 16 - 8;
      const int screenY = scrollY + (y - playerY + 7) * 16;
      const AniChip* animated = nullptr;
      for (const std::unique_ptr<AniChip>& chip : manager.aniChips) {
        if (chip->chipSetId == chipSetId && chip->chipValue == value) {
          animated = chip.get();
          break;
        }
      }
      if (animated != nullptr) {
        PutGraphWithShake(screenX, screenY, animated->frames[frame], 0);
      } else {
        PutGraphPartWithShake(screenX, screenY, ChipSheetX(value), ChipSheetY(value), 16, 16,
                              sheet->second, 1);
      }
    }
  }
}

void CMapManager::DrawObjects(CCharacterObject* player) {
  event.Draw(playerY - 7, player, playerX - 10, scrollX, scrollY, data.wrap ? data.width : 0,
             data.wrap ? data.height : 0);
}

int CMapManager::MovePlayer(int dx, int dy) {
  int targetX = playerX + dx;
  int targetY = playerY + dy;
  if (data.wrap) {
    // Wrapping handles one-cell steps: a target just past an edge re-enters at the opposite edge.
    if (targetX < 0) targetX = data.width - 1;
    if (targetX >= data.width) targetX = 0;
    if (targetY < 0) targetY = data.height - 1;
    if (targetY >= data.height) targetY = 0;
  } else if (targetX < 0 || targetY < 0 || targetX >= data.width || targetY >= data.height) {
    return 0;
  }
  if (!IsPassable(GetPassValue(targetY, targetX))) return 0;
  // The offset starts at one full cell in the step's direction, for example 16 for a step right,
  // and UpdateScroll eases it out.
  scrollX = 16 * dx;
  scrollY = 16 * dy;
  playerX = targetX;
  playerY = targetY;
  return 1;
}

uint16_t CMapManager::GetPassValue(int row, int column) const {
  if (column < 0 || row < 0 || column >= data.width || row >= data.height) return kPassWall;
  uint16_t value = data.GetCell(MAP_LAYER_PASS, column, row);
  const CMapObject* object = event.FindObject(column, row);
  if (object != nullptr && object->visible) value = object->passValue;
  // Checked after the object, so the player's own cell always reads as a wall whatever stands
  // there.
  if (column == playerX && row == playerY) return kPassWall;
  return value;
}

bool CMapManager::GetNextCell(int* outX, int* outY, int x, int y, int direction) const {
  int nextX = x;
  int nextY = y;
  switch (direction) {
    case DIR_DOWN:
      ++nextY;
      break;
    case DIR_LEFT:
      --nextX;
      break;
    case DIR_UP:
      --nextY;
      break;
    case DIR_RIGHT:
      ++nextX;
      break;
    default:
      break;
  }
  // Unlike MovePlayer this never wraps, so looking off the edge of a wrapping map finds nothing.
  if (nextX < 0 || nextX >= data.width || nextY < 0 || nextY >= data.height) {
    *outX = x;
    *outY = y;
    return false;
  }
  *outX = nextX;
  *outY = nextY;
  return true;
}

void CMapManager::CheckFront(int direction) {
  int x = 0;
  int y = 0;
  if (!GetNextCell(&x, &y, playerX, playerY, direction)) return;
  CMapObject* object = event.FindObject(x, y);
  if (object == nullptr) {
    // Talking reaches across counters to whoever stands behind them.
    while (!(x == playerX && y == playerY) && GetPassValue(y, x) == kPassCounter) {
      if (!GetNextCell(&x, &y, x, y, direction)) return;
    }
    object = event.FindObject(x, y);
    if (object == nullptr) return;
  }
  // Objects with other triggers are found but do not answer a talk.
  if (object->trigger == TRIGGER_BUTTON) ExecObjectEvent(object);
}

void CMapManager::ExecObjectEvent(CMapObject* object) {
  CGame* game = CGame::GetInstance();
  // While a battle's mosaic runs the event's first wait would replace the
  // one the battle starts from, and the battle would be lost. A floor event
  // starts once the battle is over, the player still standing on it.
  if (game->waitState == WAIT_BATTLE) return;
  // Event mode is pushed even when no runner is set.
  game->PushMode(MODE_EVENT);
  if (eventRunner != nullptr) eventRunner->ExecObject(object);
}

void CMapManager::UpdateObjects() {
  // By index, so that an event which changes the list cannot leave the loop
  // on a freed element.
  for (size_t i = 0; i < event.objects.size(); ++i) event.objects[i]->UpdateOnMap(this);
}

bool CMapManager::IsScriptRunning() const {
  return eventRunner != nullptr && eventRunner->IsRunning();
}
