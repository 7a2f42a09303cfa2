// Changing the pixels of a hardware original on the device: the part that
// changed goes to each texture piece it touches, through a lock of the
// piece's texture (or its system-memory copy) level by level, or, for
// render targets, through a surface in system memory, a fill or a copy on
// the device, so that what the device drew elsewhere in the piece stays.
#include <string.h>

#include "direct3d9/device_textures.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/color_format.h"
#include "graphics/dxt_decompress.h"
#include "graphics/graph_texture_pixels.h"
#include "graphics/graph_textures.h"
#include "system/log.h"
#include "system/tracked_memory.h"

namespace {

// The original's image as a source of ConvertFormatBlt. A palette image
// takes its entries from the image's palette block; a blend graph's single
// channel becomes grey with the weight as alpha.
struct OriginalPixels {
  GraphImage image;
  bool alphaFromRed;
  // Colour-keyed transparency on the device is an alpha test: the key's
  // pixels get alpha 0.
  bool keyed;
  uint32_t key;
  uint32_t keyMask;
};

// The transparent colour (0x00RRGGBB) as an image of another layout holds
// it: each channel cut to the layout's width and compared on the colour
// bits alone, since a level's own alpha says nothing of the key; in a
// palette image, the first entry of that colour. Nothing matches when the
// palette has no such entry.
void KeyInLayout(const ColorFormat& format, uint32_t rgb, uint32_t* key, uint32_t* keyMask) {
  const uint32_t red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
  if (format.redMask == 0 && format.bytesPerPixel == 1) {
    *keyMask = 0xFF;
    *key = 0x100;
    for (uint32_t i = 0; i < 256; ++i) {
      const ColorPaletteEntry& e = format.palette[i];
      if (e.red == red && e.green == green && e.blue == blue) {
        *key = i;
        return;
      }
    }
    return;
  }
  auto field = [](uint32_t value, int width, int shift) {
    if (width <= 0) return 0u;
    return (width >= 8 ? value << (width - 8) : value >> (8 - width)) << shift;
  };
  *keyMask = format.redMask | format.greenMask | format.blueMask;
  *key = field(red, format.redWidth, format.redShift) |
         field(green, format.greenWidth, format.greenShift) |
         field(blue, format.blueWidth, format.blueShift);
}

OriginalPixels DescribeOriginalPixels(const GraphOriginalImage& original) {
  const SOFTIMG& soft = original.image;
  const SoftImgBody& body = *soft.body;
  OriginalPixels out = {};
  out.image.format = *body.format;
  if (body.colorType == kSoftImgSingle8) {
    SetColorFormatGray8(&out.image.format);
    out.alphaFromRed = true;
  } else if (body.palettised) {
    SetColorFormatPalette8(&out.image.format);
    for (int i = 0; i < 256; ++i) {
      ColorPaletteEntry& e = out.image.format.palette[i];
      uint32_t rgb;
      if (body.colorType == kSoftImgColor32) {
        memcpy(&rgb, body.paletteBlock + 4 * i, 4);
      } else {
        uint16_t v;
        memcpy(&v, body.paletteBlock + 2 * i, 2);
        rgb = static_cast<uint32_t>(ExpandChannelTo8(v >> 11, 5)) << 16 |
              static_cast<uint32_t>(ExpandChannelTo8(v >> 5 & 0x3F, 6)) << 8 |
              static_cast<uint32_t>(ExpandChannelTo8(v & 0x1F, 5));
      }
      e = {static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
           static_cast<uint8_t>(rgb >> 16), 0};
    }
  }
  out.image.width = soft.width;
  out.image.height = soft.height;
  out.image.pitch = body.pitch;
  out.image.pixels = soft.pixels;
  out.keyed = original.alphaTest != 0;
  out.key = body.transparentColor;
  out.keyMask = 0xFFFFFFFF;
  return out;
}

void Convert(const PixelPlane& dest, const ColorFormat& destFormat, const GraphImage& source,
             const IntRect& sourceRect, int destX, int destY, const OriginalPixels& how) {
  ConvertFormatBlt(dest.pixels, static_cast<int>(dest.pitch), &destFormat, source.pixels,
                   source.pitch, &source.format, nullptr, 0, nullptr, destX, destY, &sourceRect,
                   0, 0, 0, 0, 0, how.alphaFromRed ? 1 : 0, 0, 0);
  if (!how.keyed || destFormat.alphaMask == 0) return;
  const int bpp = source.format.bytesPerPixel;
  KeyAlphaByValue(dest, destX, destY, destFormat.alphaMask,
                  static_cast<const uint8_t*>(source.pixels) + sourceRect.top * source.pitch +
                      sourceRect.left * bpp,
                  source.pitch, bpp, sourceRect.right - sourceRect.left,
                  sourceRect.bottom - sourceRect.top, how.key, how.keyMask);
}

bool Intersect(const IntRect& a, const IntRect& b, IntRect* out) {
  out->left = a.left > b.left ? a.left : b.left;
  out->top = a.top > b.top ? a.top : b.top;
  out->right = a.right < b.right ? a.right : b.right;
  out->bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return out->left < out->right && out->top < out->bottom;
}

IntRect Offset(const IntRect& r, int dx, int dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// The changed part of one piece, in the piece's own coordinates, and where
// the changed part of the caller's image starts.
struct PieceUpdate {
  IntRect local;
  IntRect inOriginal;
  int imageX;
  int imageY;
};

// A texture level or a plain surface locked for writing, unlocked on every
// return path.
class LockedLevel {
 public:
  LockedLevel(DeviceTexture* texture, int level) : texture_(texture), level_(level) {
    DeviceLockedPixels locked = {};
    if (LockDeviceTextureLevel(texture, level, 0, &locked) == 0) Keep(locked);
  }
  explicit LockedLevel(DeviceSurface* surface) : surface_(surface) {
    DeviceLockedPixels locked = {};
    if (LockDeviceSurface(surface, &locked) == 0) Keep(locked);
  }
  ~LockedLevel() {
    if (!plane_.pixels) return;
    if (surface_) {
      UnlockDeviceSurface(surface_);
    } else {
      UnlockDeviceTextureLevel(texture_, level_);
    }
  }
  LockedLevel(const LockedLevel&) = delete;
  LockedLevel& operator=(const LockedLevel&) = delete;

  bool ok() const { return plane_.pixels != nullptr; }
  PixelPlane plane(int bytesPerPixel) const {
    PixelPlane p = plane_;
    p.bytesPerPixel = bytesPerPixel;
    return p;
  }

 private:
  void Keep(const DeviceLockedPixels& locked) {
    plane_ = {locked.pixels, locked.pitch, 0, locked.width, locked.height};
  }

  DeviceTexture* texture_ = nullptr;
  int level_ = 0;
  DeviceSurface* surface_ = nullptr;
  PixelPlane plane_ = {};
};

int LockFailure(int level) {
  AppendLog(level == 0 ? "テクスチャのロックに失敗しました\n"
                       : "ミップマップテクスチャのロックに失敗しました\n");
  return -1;
}

// A DXT texture takes only a DXT image of its own code that covers the
// whole piece, block by block, level by level while the image has levels.
int WriteDxtPiece(DeviceTexture* written, const GraphTexturePiece& piece,
                  const ColorFormat& format, const GraphImage* image,
                  const PieceUpdate& update) {
  const IntRect used = {0, 0, piece.usedWidth, piece.usedHeight};
  if (!image || image->format.compression != format.compression ||
      memcmp(&update.local, &used, sizeof used) != 0 || update.imageX % 4 != 0 ||
      update.imageY % 4 != 0) {
    AppendLog("DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
    return -1;
  }
  const int blockBytes = DxtBlockBytes(format.compression);
  const int levels = GetDeviceTextureLevelCount(written);
  for (int level = 0; level < levels; ++level) {
    int pitch, width, height;
    const uint8_t* source = ImageMipLevel(*image, level, &pitch, &width, &height);
    if (!source) break;
    const int x = update.imageX >> level;
    const int y = update.imageY >> level;
    int w = piece.usedWidth >> level;
    int h = piece.usedHeight >> level;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (x + w > width) w = width - x;
    if (y + h > height) h = height - y;
    // Below the block size a level's place in the image falls inside a
    // block; the whole block holds it.
    if (w < 1 || h < 1) break;
    LockedLevel locked(written, level);
    if (!locked.ok()) return LockFailure(level);
    const PixelPlane plane = locked.plane(0);
    CopyDxtBlocks(plane.pixels, plane.pitch, source, pitch, blockBytes, x & ~3, y & ~3, w, h);
  }
  return 0;
}

// Levels below the top: the transferred image's own levels when it brought
// them for the whole original, else halvings of the piece's top level.
int WriteLowerLevels(DeviceTexture* written, const GraphTexturePiece& piece, const ColorFormat& format,
                     const OriginalPixels& pixels, const GraphImage* ownLevels,
                     uint32_t keyColor) {
  const int levels = GetDeviceTextureLevelCount(written);
  if (levels < 2) return 0;
  if (ownLevels) {
    // A keyed graph's levels are keyed as its top level is, on the image's
    // own pixels.
    OriginalPixels levelPixels = pixels;
    KeyInLayout(ownLevels->format, keyColor, &levelPixels.key, &levelPixels.keyMask);
    for (int level = 1; level < levels; ++level) {
      GraphImage source = *ownLevels;
      source.pixels = const_cast<uint8_t*>(
          ImageMipLevel(*ownLevels, level, &source.pitch, &source.width, &source.height));
      if (!source.pixels) break;
      const IntRect part = {piece.x >> level, piece.y >> level,
                            (piece.x + piece.usedWidth + (1 << level) - 1) >> level,
                            (piece.y + piece.usedHeight + (1 << level) - 1) >> level};
      IntRect inside;
      if (!Intersect(part, {0, 0, source.width, source.height}, &inside)) break;
      LockedLevel locked(written, level);
      if (!locked.ok()) return LockFailure(level);
      const PixelPlane plane = locked.plane(format.bytesPerPixel);
      Convert(plane, format, source, inside, 0, 0, levelPixels);
    }
    return 0;
  }
  // The working copy covers the whole texture, a power of two on each side,
  // so every level is an exact halving of the one above.
  const int width = piece.textureWidth;
  const int height = piece.textureHeight;
  auto* work = static_cast<uint8_t*>(
      TRACKED_ALLOC_ZEROED(static_cast<size_t>(width) * height * 4));
  if (!work) {
    AppendLog("テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
    return -1;
  }
  ColorFormat argb;
  SetColorFormatARGB8(&argb);
  const IntRect used = {piece.x, piece.y, piece.x + piece.usedWidth, piece.y + piece.usedHeight};
  const PixelPlane workPlane = {work, width * 4, 4, width, height};
  Convert(workPlane, argb, pixels.image, used, 0, 0, pixels);
  RepeatUsedEdge(workPlane, {0, 0, piece.usedWidth, piece.usedHeight}, piece.usedWidth,
                 piece.usedHeight);
  int result = 0;
  int w = width;
  int h = height;
  for (int level = 1; level < levels && result == 0; ++level) {
    HalveArgbPlane(work, width * 4, w, h);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    LockedLevel locked(written, level);
    if (!locked.ok()) {
      result = LockFailure(level);
      break;
    }
    const PixelPlane plane = locked.plane(format.bytesPerPixel);
    GraphImage source = {};
    source.format = argb;
    source.width = w;
    source.height = h;
    source.pitch = width * 4;
    source.pixels = work;
    const OriginalPixels plain = {};
    Convert(plane, format, source, {0, 0, w, h}, 0, 0, plain);
  }
  FreeTrackedMemory(work);
  return result;
}

int WriteTexturePiece(GraphTexturePiece& piece, const ColorFormat& format,
                      const OriginalPixels& pixels, const GraphImage* image,
                      const GraphImage* ownLevels, uint32_t keyColor, const PieceUpdate& update) {
  DeviceTexture* written = WritablePieceTexture(piece);
  if (format.compression != kCompressionNone) {
    if (WriteDxtPiece(written, piece, format, image, update) != 0) return -1;
  } else {
    {
      LockedLevel top(written, 0);
      if (!top.ok()) return LockFailure(0);
      const PixelPlane plane = top.plane(format.bytesPerPixel);
      Convert(plane, format, pixels.image, update.inOriginal, update.local.left,
              update.local.top, pixels);
      RepeatUsedEdge(plane, update.local, piece.usedWidth, piece.usedHeight);
    }
    if (WriteLowerLevels(written, piece, format, pixels, ownLevels, keyColor) != 0) return -1;
  }
  return SendWrittenPieceTexture(piece);
}

// A render target cannot be locked: the part goes through a surface in
// system memory, one column and row larger where it reaches the used edge.
int WriteRenderTargetPiece(GraphTexturePiece& piece, int d3dFormat, const ColorFormat& format,
                           const OriginalPixels& pixels, const PieceUpdate& update) {
  const int width = update.local.right - update.local.left;
  const int height = update.local.bottom - update.local.top;
  const int extraColumn = update.local.right == piece.usedWidth &&
                          piece.usedWidth < piece.textureWidth;
  const int extraRow = update.local.bottom == piece.usedHeight &&
                       piece.usedHeight < piece.textureHeight;
  DeviceSurface* surface = CreateDevicePlainSurface(width + extraColumn, height + extraRow, d3dFormat, 1);
  if (!surface) {
    AppendLog("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
    return -1;
  }
  int result = 0;
  {
    LockedLevel locked(surface);
    if (!locked.ok()) {
      result = LockFailure(0);
    } else {
      const PixelPlane plane = locked.plane(format.bytesPerPixel);
      Convert(plane, format, pixels.image, update.inOriginal, 0, 0, pixels);
      RepeatUsedEdge(plane, {0, 0, width, height}, width, height);
    }
  }
  if (result == 0 &&
      UpdateDeviceSurface(surface, piece.surface, update.local.left, update.local.top) != 0) {
    AppendLog("描画可能テクスチャへの画像の転送に失敗しました\n");
    result = -1;
  }
  ReleaseDeviceObject(surface);
  return result;
}

// Visits the pieces that area (original coordinates) touches with the
// part of each in piece coordinates.
template <class Fn>
int ForEachTouchedPiece(GraphOriginalImage* original, const IntRect& area, Fn fn) {
  for (int i = 0; i < original->pieceCount; ++i) {
    GraphTexturePiece& piece = original->pieces[i];
    const IntRect used = {piece.x, piece.y, piece.x + piece.usedWidth,
                          piece.y + piece.usedHeight};
    IntRect part;
    if (!piece.texture || !Intersect(area, used, &part)) continue;
    if (fn(piece, part, Offset(part, -piece.x, -piece.y)) != 0) return -1;
  }
  return 0;
}

}  // namespace

int WriteGraphTextures(GraphOriginalImage* original, const IntRect& area, const GraphImage* image,
                       int imageX, int imageY) {
  const Direct3DState& state = GetDirect3DState();
  const ColorFormat* format = GraphTextureColorFormat(*original);
  if (!state.device || !format || !original->pieces) return -1;
  const int d3dFormat = state.textureFormats[original->formatIndex];
  const OriginalPixels pixels = DescribeOriginalPixels(*original);
  const bool wholeOriginal = area.left == 0 && area.top == 0 && area.right == original->width &&
                             area.bottom == original->height;
  const GraphImage* ownLevels = image && wholeOriginal && imageX == 0 && imageY == 0 &&
                                        image->mipLevels > 1 &&
                                        image->format.compression == kCompressionNone
                                    ? image
                                    : nullptr;
  return ForEachTouchedPiece(original, area, [&](GraphTexturePiece& piece, const IntRect& part,
                                                 const IntRect& local) {
    const PieceUpdate update = {local, part, imageX + part.left - area.left,
                                imageY + part.top - area.top};
    if (original->drawValid)
      return WriteRenderTargetPiece(piece, d3dFormat, *format, pixels, update);
    return WriteTexturePiece(piece, *format, pixels, image, ownLevels,
                             original->transparentColor, update);
  });
}

int FillGraphTextures(GraphOriginalImage* original, const IntRect& area, uint32_t argb) {
  if (!GetDirect3DState().device || !original->pieces) return -1;
  return ForEachTouchedPiece(original, area, [&](GraphTexturePiece& piece, const IntRect&,
                                                 const IntRect& local) {
    // A piece the area covers is filled whole, its margin too.
    if (local.left == 0 && local.top == 0 && local.right == piece.usedWidth &&
        local.bottom == piece.usedHeight) {
      return FillDeviceSurface(piece.surface, nullptr, argb);
    }
    // A piece shared with other graphs of the original keeps their part;
    // the same colour one column and row on covers the used edge's repeat.
    IntRect rect = local;
    if (local.right == piece.usedWidth && piece.usedWidth < piece.textureWidth) ++rect.right;
    if (local.bottom == piece.usedHeight && piece.usedHeight < piece.textureHeight) ++rect.bottom;
    return FillDeviceSurface(piece.surface, &rect, argb);
  });
}

int CopyRenderTargetToGraphTextures(GraphOriginalImage* original, const IntRect& area,
                                    int sourceX, int sourceY) {
  if (!GetDirect3DState().device || !original->pieces) return -1;
  DeviceSurface* target = GetDeviceRenderTarget();
  if (!target) return -1;
  const int result = ForEachTouchedPiece(
      original, area, [&](GraphTexturePiece& piece, const IntRect& part, const IntRect& local) {
        const int x = sourceX + part.left - area.left;
        const int y = sourceY + part.top - area.top;
        const int w = local.right - local.left;
        const int h = local.bottom - local.top;
        auto copy = [&](int sx, int sy, int dx, int dy, int cw, int ch) {
          const IntRect from = {sx, sy, sx + cw, sy + ch};
          const IntRect to = {dx, dy, dx + cw, dy + ch};
          return CopyDeviceSurfaceRect(target, from, piece.surface, to);
        };
        if (copy(x, y, local.left, local.top, w, h) != 0) return -1;
        // The used edge is repeated from the same last source column and row.
        const bool column = local.right == piece.usedWidth && piece.usedWidth < piece.textureWidth;
        const bool row = local.bottom == piece.usedHeight && piece.usedHeight < piece.textureHeight;
        if (column && copy(x + w - 1, y, local.right, local.top, 1, h) != 0) return -1;
        if (row && copy(x, y + h - 1, local.left, local.bottom, w, 1) != 0) return -1;
        if (column && row && copy(x + w - 1, y + h - 1, local.right, local.bottom, 1, 1) != 0)
          return -1;
        return 0;
      });
  ReleaseDeviceObject(target);
  return result;
}
