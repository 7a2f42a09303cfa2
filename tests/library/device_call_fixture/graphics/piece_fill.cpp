// A graphics unit that fills a texture piece on the device itself.
#include "direct3d9/device_life.h"

void FillPiece(Device* device, void* surface) {
  device->ColorFill(surface, nullptr, 0);  // LockRect( in a comment is no call
}
