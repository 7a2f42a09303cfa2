// Reading back what the Direct3D device holds: a rectangle of the current
// draw target, and one mip level of a graph's texture piece.
#ifndef OMBREL_TESTS_SUPPORT_DEVICE_PIXELS_H
#define OMBREL_TESTS_SUPPORT_DEVICE_PIXELS_H

#include <stdint.h>

#include <vector>

#include "Ombrel.h"
#include "support/pixel_formats.h"

struct GraphTexturePiece;

// A graph of the buffer's pixels in the given layout; -1 when it cannot be made.
int CreateGraphFromPixels(const PixelBuffer& pixels, const ColorFormat& format);

// The draw target's pixels in rect as 0x00RRGGBB, row by row; empty when the
// target cannot be read.
std::vector<uint32_t> ReadTargetArea(const IntRect& rect);
// One pixel, 0xFF000000 when it cannot be read.
uint32_t ReadTargetPixel(int x, int y);

// The bytes of a level of the piece's texture, row by row (block rows for
// DXT), rowBytes each, read from its system-memory copy, from the managed
// texture itself, or through a copy of a render target; empty on failure.
std::vector<uint8_t> ReadPieceLevel(const GraphTexturePiece& piece, int level, int* width,
                                    int* height, int* rowBytes);
// The same for a 32-bit texture as 0xAARRGGBB values.
std::vector<uint32_t> ReadPieceLevel32(const GraphTexturePiece& piece, int level, int* width,
                                       int* height);

#endif
