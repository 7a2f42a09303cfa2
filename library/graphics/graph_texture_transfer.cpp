// Changing the pixels of a hardware original on the device: the part that
// changed goes to each texture piece it touches, through a lock of the
// piece's texture (or its system-memory copy) level by level, or, for
// render targets, through a surface in system memory, a fill or a copy on
// the device, so that what the device drew elsewhere in the piece stays.
#include <windows.h>
#include <d3d9.h>

#include <string.h>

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
};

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
                  sourceRect.bottom - sourceRect.top, how.key);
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

class LockedLevel {
 public:
  LockedLevel(IDirect3DTexture9* texture, UINT level) : texture_(texture), level_(level) {
    D3DLOCKED_RECT locked = {};
    D3DSURFACE_DESC desc = {};
    if (texture->GetLevelDesc(level, &desc) < 0 || texture->LockRect(level, &locked, nullptr, 0) < 0)
      return;
    plane_ = {static_cast<uint8_t*>(locked.pBits), locked.Pitch, 0, static_cast<int>(desc.Width),
              static_cast<int>(desc.Height)};
  }
  ~LockedLevel() {
    if (plane_.pixels) texture_->UnlockRect(level_);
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
  IDirect3DTexture9* texture_;
  UINT level_;
  PixelPlane plane_ = {};
};

int LockFailure(UINT level) {
  return AppendLog(level == 0 ? "テクスチャのロックに失敗しました\n"
                              : "ミップマップテクスチャのロックに失敗しました\n");
}

// A DXT texture takes only a DXT image of its own code that covers the
// whole piece, block by block, level by level while the image has levels.
int WriteDxtPiece(IDirect3DTexture9* written, const GraphTexturePiece& piece,
                  const ColorFormat& format, const GraphImage* image,
                  const PieceUpdate& update) {
  const IntRect used = {0, 0, piece.usedWidth, piece.usedHeight};
  if (!image || image->format.compression != format.compression ||
      memcmp(&update.local, &used, sizeof used) != 0 || update.imageX % 4 != 0 ||
      update.imageY % 4 != 0) {
    return AppendLog(
        "DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\n");
  }
  const int blockBytes = DxtBlockBytes(format.compression);
  const UINT levels = written->GetLevelCount();
  for (UINT level = 0; level < levels; ++level) {
    int pitch, width, height;
    const uint8_t* source = ImageMipLevel(*image, static_cast<int>(level), &pitch, &width, &height);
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
int WriteLowerLevels(IDirect3DTexture9* written, const GraphTexturePiece& piece, const ColorFormat& format,
                     const OriginalPixels& pixels, const GraphImage* ownLevels) {
  const UINT levels = written->GetLevelCount();
  if (levels < 2) return 0;
  if (ownLevels) {
    for (UINT level = 1; level < levels; ++level) {
      GraphImage source = *ownLevels;
      source.pixels = const_cast<uint8_t*>(
          ImageMipLevel(*ownLevels, static_cast<int>(level), &source.pitch, &source.width,
                        &source.height));
      if (!source.pixels) break;
      const IntRect part = {piece.x >> level, piece.y >> level,
                            (piece.x + piece.usedWidth + (1 << level) - 1) >> level,
                            (piece.y + piece.usedHeight + (1 << level) - 1) >> level};
      IntRect inside;
      if (!Intersect(part, {0, 0, source.width, source.height}, &inside)) break;
      LockedLevel locked(written, level);
      if (!locked.ok()) return LockFailure(level);
      const PixelPlane plane = locked.plane(format.bytesPerPixel);
      OriginalPixels unkeyed = pixels;
      unkeyed.keyed = false;
      Convert(plane, format, source, inside, 0, 0, unkeyed);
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
    return AppendLog(
        "テクスチャへ転送する画像を一時的に格納するメモリ領域の確保に失敗しました\n");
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
  for (UINT level = 1; level < levels && result == 0; ++level) {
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

int WriteTexturePiece(IDirect3DDevice9* device, GraphTexturePiece& piece, const ColorFormat& format,
                      const OriginalPixels& pixels, const GraphImage* image,
                      const GraphImage* ownLevels, const PieceUpdate& update) {
  auto* written = static_cast<IDirect3DTexture9*>(WritablePieceTexture(piece));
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
    if (WriteLowerLevels(written, piece, format, pixels, ownLevels) != 0) return -1;
  }
  return SendWrittenPieceTexture(device, piece);
}

// A render target cannot be locked: the part goes through a surface in
// system memory, one column and row larger where it reaches the used edge.
int WriteRenderTargetPiece(IDirect3DDevice9* device, GraphTexturePiece& piece,
                           D3DFORMAT d3dFormat, const ColorFormat& format,
                           const OriginalPixels& pixels, const PieceUpdate& update) {
  const int width = update.local.right - update.local.left;
  const int height = update.local.bottom - update.local.top;
  const int extraColumn = update.local.right == piece.usedWidth &&
                          piece.usedWidth < piece.textureWidth;
  const int extraRow = update.local.bottom == piece.usedHeight &&
                       piece.usedHeight < piece.textureHeight;
  IDirect3DSurface9* surface = nullptr;
  if (device->CreateOffscreenPlainSurface(width + extraColumn, height + extraRow, d3dFormat,
                                          D3DPOOL_SYSTEMMEM, &surface, nullptr) < 0 ||
      !surface) {
    return AppendLog("画像転送用のシステムメモリテクスチャの作成に失敗しました\n");
  }
  D3DLOCKED_RECT locked = {};
  int result = 0;
  if (surface->LockRect(&locked, nullptr, 0) < 0) {
    result = LockFailure(0);
  } else {
    const PixelPlane plane = {static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                              format.bytesPerPixel, width + extraColumn, height + extraRow};
    Convert(plane, format, pixels.image, update.inOriginal, 0, 0, pixels);
    RepeatUsedEdge(plane, {0, 0, width, height}, width, height);
    surface->UnlockRect();
    const POINT at = {update.local.left, update.local.top};
    if (device->UpdateSurface(surface, nullptr, static_cast<IDirect3DSurface9*>(piece.surface),
                              &at) < 0) {
      result = AppendLog("描画可能テクスチャへの画像の転送に失敗しました\n");
    }
  }
  surface->Release();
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
  IDirect3DDevice9* device = state.device;
  const ColorFormat* format = GraphTextureColorFormat(*original);
  if (!device || !format || !original->pieces) return -1;
  const auto d3dFormat = static_cast<D3DFORMAT>(state.textureFormats[original->formatIndex]);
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
      return WriteRenderTargetPiece(device, piece, d3dFormat, *format, pixels, update);
    return WriteTexturePiece(device, piece, *format, pixels, image, ownLevels, update);
  });
}

int FillGraphTextures(GraphOriginalImage* original, const IntRect& area, uint32_t argb) {
  IDirect3DDevice9* device = GetDirect3DState().device;
  if (!device || !original->pieces) return -1;
  return ForEachTouchedPiece(original, area, [&](GraphTexturePiece& piece, const IntRect&,
                                                 const IntRect& local) {
    auto* surface = static_cast<IDirect3DSurface9*>(piece.surface);
    // A piece the area covers is filled whole, its margin too.
    if (local.left == 0 && local.top == 0 && local.right == piece.usedWidth &&
        local.bottom == piece.usedHeight) {
      return device->ColorFill(surface, nullptr, argb) < 0 ? -1 : 0;
    }
    // A piece shared with other graphs of the original keeps their part;
    // the same colour one column and row on covers the used edge's repeat.
    RECT rect = {local.left, local.top, local.right, local.bottom};
    if (local.right == piece.usedWidth && piece.usedWidth < piece.textureWidth) ++rect.right;
    if (local.bottom == piece.usedHeight && piece.usedHeight < piece.textureHeight) ++rect.bottom;
    return device->ColorFill(surface, &rect, argb) < 0 ? -1 : 0;
  });
}

int CopyRenderTargetToGraphTextures(GraphOriginalImage* original, const IntRect& area,
                                    int sourceX, int sourceY) {
  IDirect3DDevice9* device = GetDirect3DState().device;
  if (!device || !original->pieces) return -1;
  IDirect3DSurface9* target = nullptr;
  if (device->GetRenderTarget(0, &target) < 0 || !target) return -1;
  const int result = ForEachTouchedPiece(
      original, area, [&](GraphTexturePiece& piece, const IntRect& part, const IntRect& local) {
        auto* dest = static_cast<IDirect3DSurface9*>(piece.surface);
        const int x = sourceX + part.left - area.left;
        const int y = sourceY + part.top - area.top;
        const int w = local.right - local.left;
        const int h = local.bottom - local.top;
        auto copy = [&](int sx, int sy, int dx, int dy, int cw, int ch) {
          const RECT from = {sx, sy, sx + cw, sy + ch};
          const RECT to = {dx, dy, dx + cw, dy + ch};
          return device->StretchRect(target, &from, dest, &to, D3DTEXF_NONE) < 0 ? -1 : 0;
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
  target->Release();
  return result;
}
