// The pixel work of filling graph textures, on plain buffers: repeating a
// texture's last used column and row, halving a working copy into the next
// mip level, and finding and copying the levels and blocks of an image.
#ifndef OMBREL_GRAPHICS_GRAPH_TEXTURE_PIXELS_H
#define OMBREL_GRAPHICS_GRAPH_TEXTURE_PIXELS_H

#include <stddef.h>
#include <stdint.h>

#include "Ombrel.h"

// A buffer of pixels, rows top first.
struct PixelPlane {
  uint8_t* pixels;
  ptrdiff_t pitch;
  int bytesPerPixel;
  int width;  // the whole buffer, not only its used part
  int height;
};

// After the part `written` (pixel rectangle inside the used area
// usedWidth x usedHeight) was filled: where the part reaches the right or
// bottom edge of the used area and the buffer goes on past it, the last
// used column (row) is copied once beyond it, so that a filtered sample at
// the edge does not blend with the unused margin.
void RepeatUsedEdge(const PixelPlane& plane, const IntRect& written, int usedWidth,
                    int usedHeight);

// Colour-keyed transparency as the software renderer keys it: where the
// source pixel's raw value, less the bits keyMask leaves out, equals key the
// destination pixel's alpha bits are cleared, elsewhere set. The part is
// width x height pixels at (destX, destY) of dest and at source.
void KeyAlphaByValue(const PixelPlane& dest, int destX, int destY, uint32_t alphaMask,
                     const uint8_t* source, ptrdiff_t sourcePitch, int sourceBytes, int width,
                     int height, uint32_t key, uint32_t keyMask);

// Halves an A8R8G8B8 working copy in place: pixel (x, y) of the result is
// the mean of the 2 x 2 pixels at (2x, 2y), rounded down, each channel on
// its own. width and height are the current size; a side of 1 stays 1 and
// averages only the pixels it has.
void HalveArgbPlane(uint8_t* pixels, ptrdiff_t pitch, int width, int height);

// Where level `level` of an image's mip chain starts, and its pitch: level 0
// at the image's pixels with its own pitch, each further level right after
// the one before, rows packed (block rows for DXT data). null when the image
// has no such level.
const uint8_t* ImageMipLevel(const GraphImage& image, int level, int* pitch, int* width,
                             int* height);

// Copies the 4 x 4 blocks of a DXT level that cover columns x .. x + width
// and rows y .. y + height of the source level (x and y multiples of 4) to
// the destination's top-left; blockBytes is 8 or 16.
void CopyDxtBlocks(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* source,
                   ptrdiff_t sourcePitch, int blockBytes, int x, int y, int width, int height);

#endif
