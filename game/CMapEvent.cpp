#include "CMapEvent.h"

#include <algorithm>

#include "CMapData.h"

CMapEvent::CMapEvent() = default;
CMapEvent::~CMapEvent() = default;

void CMapEvent::Clear() {
  objects.clear();
  std::vector<uint16_t>().swap(layer);
}

void CMapEvent::AddObject(std::unique_ptr<CMapObject> object) {
  objects.push_back(std::move(object));
}

void CMapEvent::SortByRow() {
  std::stable_sort(objects.begin(), objects.end(),
                   [](const std::unique_ptr<CMapObject>& a, const std::unique_ptr<CMapObject>& b) {
                     return a->cellY < b->cellY;
                   });
}

namespace {

// The multiples of size by which cells 0 to size - 1 can be shifted to land
// in first..last, in rising order; only 0 when the map does not wrap.
std::vector<int> WrapShifts(int first, int last, int size) {
  if (size <= 0) return {0};
  std::vector<int> shifts;
  for (int shift = first - WrapCell(first, size); shift <= last; shift += size) {
    shifts.push_back(shift);
  }
  return shifts;
}

}  // namespace

void CMapEvent::Draw(int topRow, CCharacterObject* player, int leftColumn, int scrollX, int scrollY,
                     int wrapWidth, int wrapHeight) {
  const int firstColumn = leftColumn - 1, lastColumn = leftColumn + 22;
  const int firstRow = topRow - 1, lastRow = topRow + 16;
  bool playerDrawn = player == nullptr;
  // Across the top edge of a map that wraps come its last rows, across the
  // bottom edge its first: drawn in that order, every object still lies
  // over those of the rows above it.
  for (int shiftY : WrapShifts(firstRow, lastRow, wrapHeight)) {
    for (const std::unique_ptr<CMapObject>& object : objects) {
      const int row = object->cellY + shiftY;
      if (row < firstRow || row > lastRow) continue;
      for (int shiftX : WrapShifts(firstColumn, lastColumn, wrapWidth)) {
        const int column = object->cellX + shiftX;
        if (column < firstColumn || column > lastColumn) continue;
        if (!playerDrawn && row > topRow + 7) {
          player->Draw();
          playerDrawn = true;
        }
        object->x = scrollX + (column - leftColumn) * 16 - 8;
        object->y = scrollY + (row - topRow) * 16 - 8;
        object->Draw();
      }
    }
  }
  if (!playerDrawn) player->Draw();
}

CMapObject* CMapEvent::FindObject(int x, int y) const {
  for (const std::unique_ptr<CMapObject>& object : objects) {
    if (object->cellX == x && object->cellY == y) return object.get();
  }
  return nullptr;
}

uint16_t CMapEvent::GetEventId(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const size_t index = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
  return index < layer.size() ? layer[index] : 0;
}
