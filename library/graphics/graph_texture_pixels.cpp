/*
 * Pixel helpers for filling graph textures. They repeat the last used column and row into the
 * texture's spare edge, key alpha bits by colour value, and halve four-byte planes for smaller mip
 * levels. They also find a mip level inside a packed image and copy DXT blocks.
 */
#include "graphics/graph_texture_pixels.h"

#include <string.h>

#include "graphics/dxt_decompress.h"

void RepeatUsedEdge(const PixelPlane& plane, const IntRect& written, int usedWidth,
                    int usedHeight) {
  const int bpp = plane.bytesPerPixel;
  // Only when the write reaches the used edge and the plane has room past it: 100 used of a
  // 128-wide plane, with a write ending at right 100, copies column 99 into column 100.
  const bool column = written.right == usedWidth && usedWidth < plane.width;
  const bool row = written.bottom == usedHeight && usedHeight < plane.height;
  if (column) {
    for (int y = written.top; y < written.bottom; ++y) {
      uint8_t* p = plane.pixels + y * plane.pitch + (usedWidth - 1) * bpp;
      memcpy(p + bpp, p, bpp);
    }
  }
  if (row) {
    // The repeated column's corner goes down with the row.
    const int right = column ? written.right + 1 : written.right;
    const uint8_t* last = plane.pixels + (usedHeight - 1) * plane.pitch + written.left * bpp;
    memcpy(plane.pixels + usedHeight * plane.pitch + written.left * bpp, last,
           static_cast<size_t>(right - written.left) * bpp);
  }
}

// Reads each source pixel as sourceBytes bytes and masks it: a match with key clears the
// destination's alpha bits, any other value sets them; colour bits are left alone.
void KeyAlphaByValue(const PixelPlane& dest, int destX, int destY, uint32_t alphaMask,
                     const uint8_t* source, ptrdiff_t sourcePitch, int sourceBytes, int width,
                     int height, uint32_t key, uint32_t keyMask) {
  const int bpp = dest.bytesPerPixel;
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = source + y * sourcePitch;
    uint8_t* d = dest.pixels + (destY + y) * dest.pitch + destX * bpp;
    for (int x = 0; x < width; ++x, s += sourceBytes, d += bpp) {
      uint32_t raw = 0;
      memcpy(&raw, s, sourceBytes);
      uint32_t value = 0;
      memcpy(&value, d, bpp);
      value = (raw & keyMask) == key ? value & ~alphaMask : value | alphaMask;
      memcpy(d, &value, bpp);
    }
  }
}

// Each output pixel averages a 2×2 block; along a side of length 1 only 2 pixels are averaged,
// e.g. a 1×4 plane becomes 1×2 with count 2. An odd side drops its last row or column: width 5
// gives 2.
void HalveArgbPlane(uint8_t* pixels, ptrdiff_t pitch, int width, int height) {
  const int halfWidth = width > 1 ? width / 2 : 1;
  const int halfHeight = height > 1 ? height / 2 : 1;
  const int stepX = width > 1 ? 1 : 0;
  const int stepY = height > 1 ? 1 : 0;
  const int count = (stepX + 1) * (stepY + 1);
  for (int y = 0; y < halfHeight; ++y) {
    for (int x = 0; x < halfWidth; ++x) {
      uint32_t sum[4] = {};
      for (int dy = 0; dy <= stepY; ++dy) {
        for (int dx = 0; dx <= stepX; ++dx) {
          const uint8_t* p = pixels + (2 * y + dy) * pitch + (2 * x + dx) * 4;
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      // Row y of the result is written after rows 2y and 2y + 1 were read,
      // and never past them, so working in place is safe.
      uint8_t* out = pixels + y * pitch + x * 4;
      for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(sum[c] / count);
    }
  }
}

const uint8_t* ImageMipLevel(const GraphImage& image, int level, int* pitch, int* width,
                             int* height) {
  const int levels = image.mipLevels < 1 ? 1 : image.mipLevels;
  if (level < 0 || level >= levels || !image.pixels) return nullptr;
  // A block size of 0 takes the uncompressed branch below.
  const int blockBytes = DxtBlockBytes(image.format.compression);
  const auto* p = static_cast<const uint8_t*>(image.pixels);
  int w = image.width;
  int h = image.height;
  // Levels lie back to back: level 0 uses the image's pitch, later uncompressed levels are packed
  // at width × bytes per pixel, DXT levels in 4×4 blocks. E.g. 8-byte blocks at 10×6 give 3 × 8 =
  // 24 bytes by 2 rows, so level 1 (5×3) starts 48 bytes in.
  for (int l = 0;; ++l) {
    int rowBytes;
    int rows;
    if (blockBytes) {
      rowBytes = (w + 3) / 4 * blockBytes;
      rows = (h + 3) / 4;
    } else {
      rowBytes = l == 0 ? image.pitch : w * image.format.bytesPerPixel;
      rows = h;
    }
    if (l == level) {
      *pitch = rowBytes;
      *width = w;
      *height = h;
      return p;
    }
    p += static_cast<size_t>(rowBytes) * rows;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

void CopyDxtBlocks(uint8_t* dest, ptrdiff_t destPitch, const uint8_t* source,
                   ptrdiff_t sourcePitch, int blockBytes, int x, int y, int width, int height) {
  // Counts in whole blocks: width 10 is 3 blocks across, and x and y are rounded down to their
  // block (x 6 → block 1); pitches are bytes per block row.
  const int blocksAcross = (width + 3) / 4;
  const int blocksDown = (height + 3) / 4;
  const uint8_t* from = source + (y / 4) * sourcePitch + (x / 4) * blockBytes;
  for (int row = 0; row < blocksDown; ++row) {
    memcpy(dest + row * destPitch, from + row * sourcePitch,
           static_cast<size_t>(blocksAcross) * blockBytes);
  }
}
