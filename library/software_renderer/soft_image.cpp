/*
 * Creates, views, releases, copies and fills software images, where each SOFTIMG view points into
 * a reference-counted SoftImgBody. CreateSoftImg checks sizes first, then builds a new body or
 * remakes the one left on the view: the palette block, the pixels and the optional work buffers.
 * CreateSubSoftImg adds a view onto a rectangle of an existing body and takes a reference.
 * ReleaseSoftImg drops that reference and frees the body when it reaches zero. A view counts as
 * valid once its magic matches and it has a body; creation refuses a view whose magic already
 * matches.
 */
#include "software_renderer/soft_image.h"

#include <cstring>

#include "system/tracked_memory.h"

namespace {

// Holds the palette in its first half and its copy in the second half; see where paletteCopy is
// set during creation.
constexpr uint32_t kPaletteBlockSize = 2048;

uint8_t* AllocBuffer(uint32_t size, bool zeroed) {
  void* p = zeroed ? AllocTrackedMemoryZeroed(size, "", 0) : AllocTrackedMemory(size, "", 0);
  return static_cast<uint8_t*>(p);
}

// Takes the pointer by reference and nulls it, so a second free of the same field does nothing.
void FreeBuffer(uint8_t*& p) {
  if (p) FreeTrackedMemory(p);
  p = nullptr;
}

// Pixels the caller supplied are only detached, never freed. paletteCopy points inside
// paletteBlock, so it is nulled rather than freed.
void FreeBody(SoftImgBody* body) {
  if (!body->pixelsCallerOwned) FreeBuffer(body->pixelBuffer);
  body->pixelBuffer = nullptr;
  FreeBuffer(body->premultipliedCopy);
  FreeBuffer(body->runTable);
  FreeBuffer(body->paletteBlock);
  body->paletteCopy = nullptr;
  FreeTrackedMemory(body);
}

// Finds the smallest n with 2^n >= requested and keeps it only if 2^n is the actual pitch. For
// example, requested 256 with pitch 256 gives 8, while requested 100 with pitch 112 gives 128 !=
// 112, so -1.
int PitchShiftFor(int64_t requested, int32_t pitch) {
  int n = 0;
  while ((int64_t{1} << n) < requested) ++n;
  return (int64_t{1} << n) == pitch ? n : -1;
}

// A failed creation frees what it holds: the view is left not valid and
// without a body, so nothing is left that no one frees.
int FailCreation(SOFTIMG* view) {
  if (view->body) FreeBody(view->body);
  view->body = nullptr;
  return -1;
}

}  // namespace

// For example, 16-bit colour with alpha gives 4, and a palettised 32-bit layout gives 1.
int SoftImgBytesPerPixel(int colorType, int palettised, int alpha) {
  if (colorType == kSoftImgSingle8) return 1;
  if (colorType == kSoftImgSingle16) return 2;
  if (palettised) return 1;
  if (colorType == kSoftImgColor32) return 4;
  return alpha ? 4 : 2;
}

int CreateSoftImg(SOFTIMG* view, int width, int height, int pitch, uint32_t transparentColor,
                  int colorType, int palettised, int alpha, int workBuffers, void* callerPixels) {
  // The magic is read before anything else, so the view must have been released or zeroed.
  if (!view || view->magic == kSoftImgMagic) return -1;
  // Sizes and layouts are checked before anything is allocated, so that a
  // refused request changes nothing; offsets must stay within 32 bits.
  if (static_cast<uint32_t>(colorType) > 3 || width < 0 || height < 0) return -1;
  // A single-channel layout is never palettised and never has alpha, and a palettised one loses
  // alpha.
  if (colorType >= kSoftImgSingle8) palettised = alpha = 0;
  palettised = palettised ? 1 : 0;
  alpha = (alpha && !palettised) ? 1 : 0;
  const int bpp = SoftImgBytesPerPixel(colorType, palettised, alpha);
  const int64_t rowBytes = int64_t{bpp} * width;
  int64_t finalPitch = pitch;
  if (pitch == -1) {
    // Rounds the row up to 16 bytes. For example, width 10 in 16-bit colour gives 20 bytes, so
    // pitch 32.
    finalPitch = (rowBytes + 15) & ~int64_t{15};
  } else if (pitch < rowBytes) {
    return -1;
  }
  // The second product is the run-table size, width + 5 bytes per row.
  if (finalPitch * height > INT32_MAX || int64_t{width + 5} * height > INT32_MAX) return -1;

  SoftImgBody* body = view->body;
  // With no body, a zeroed one is made, so every buffer pointer and size starts as null and 0.
  if (!body) {
    body = static_cast<SoftImgBody*>(AllocTrackedMemoryZeroed(sizeof(SoftImgBody), "", 0));
    if (!body) return -1;
    view->body = body;
  } else if (!body->pixelsCallerOwned) {
    // A body left on a view that is not valid is made again; its old pixels
    // have the old size and are replaced.
    FreeBuffer(body->pixelBuffer);
  }
  // A remade body counts one reference again: the view it sits on.
  body->referenceCount = 1;
  body->width = width;
  body->height = height;
  body->transparentColor = transparentColor;
  body->colorType = colorType;
  body->palettised = palettised;
  body->alpha = alpha;
  body->premultipliedValid = 0;
  body->runTableValid = 0;
  body->pitch = static_cast<int32_t>(finalPitch);
  // An explicit pitch is compared with itself, so only a power-of-two pitch gets a shift.
  body->pitchShift = PitchShiftFor(pitch == -1 ? rowBytes : pitch, body->pitch);
  body->format = GetSoftImgColorFormat(colorType, alpha, palettised);

  // The palette block is always freed and, when palettised, allocated again zeroed.
  FreeBuffer(body->paletteBlock);
  body->paletteCopy = nullptr;
  if (palettised) {
    body->paletteBlock = AllocBuffer(kPaletteBlockSize, true);
    if (!body->paletteBlock) return FailCreation(view);
    body->paletteCopy = body->paletteBlock + kPaletteBlockSize / 2;
  }

  // Fits in 32 bits because of the earlier size check.
  const auto bufferSize = static_cast<uint32_t>(finalPitch * height);
  // The caller's buffer is taken as it is, with no check of its size, and is never freed by the
  // body.
  if (callerPixels) {
    body->pixelBuffer = static_cast<uint8_t*>(callerPixels);
    body->pixelsCallerOwned = 1;
  } else {
    body->pixelsCallerOwned = 0;
    // An empty image still gets one byte, so a null result always means the allocation failed.
    body->pixelBuffer = AllocBuffer(bufferSize ? bufferSize : 1, false);
    if (!body->pixelBuffer) return FailCreation(view);
  }

  // A body made again keeps a work buffer only where this creation asks for
  // it and it holds the new size: the transfers write whole images into any
  // buffer they find, so an old, smaller one would be written past.
  const bool wantsPremultiplied = workBuffers && alpha;
  // A run table is kept for every layout except 8-bit single channel.
  const bool wantsRunTable = workBuffers && colorType != kSoftImgSingle8;
  const auto runSize = static_cast<uint32_t>((width + 5) * height);
  if (!wantsPremultiplied || body->premultipliedSize < bufferSize) {
    FreeBuffer(body->premultipliedCopy);
    body->premultipliedSize = 0;
  }
  if (!wantsRunTable || body->runTableSize < runSize) {
    FreeBuffer(body->runTable);
    body->runTableSize = 0;
  }
  if (wantsPremultiplied && !body->premultipliedCopy) {
    body->premultipliedCopy = AllocBuffer(bufferSize ? bufferSize : 1, false);
    if (!body->premultipliedCopy) return FailCreation(view);
    body->premultipliedSize = bufferSize;
  }
  if (wantsRunTable && !body->runTable) {
    body->runTable = AllocBuffer(runSize ? runSize : 1, false);
    if (!body->runTable) return FailCreation(view);
    body->runTableSize = runSize;
  }

  // The magic is set last, so the view becomes valid only after every allocation has succeeded.
  view->magic = kSoftImgMagic;
  view->width = width;
  view->height = height;
  view->pixels = body->pixelBuffer;
  view->premultipliedPixels = body->premultipliedCopy;
  return 0;
}

namespace {

// Stays null until LinkScreenColorBits is called.
int (*screenColorBitsLink)() = nullptr;

}  // namespace

void LinkScreenColorBits(int (*screenColorBits)()) { screenColorBitsLink = screenColorBits; }

int CreateScreenSoftImg(SOFTIMG* view, int width, int height, int colorType) {
  if (!view) return -1;
  *view = SOFTIMG{};
  if (colorType == -1) {
    if (!screenColorBitsLink) return -1;
    colorType = screenColorBitsLink() == 16 ? kSoftImgColor16 : kSoftImgColor32;
  }
  // Uses the rounded pitch, a zero transparent colour, no palette, no alpha and no work buffers.
  return CreateSoftImg(view, width, height, -1, 0, colorType, 0, 0, 0, nullptr);
}

void CreateSubSoftImg(SOFTIMG* dest, const SOFTIMG* src, int x, int y, int width, int height) {
  // A refused request leaves dest as it was, and nothing reports the refusal.
  if (!dest || !IsSoftImgValid(src)) return;
  if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t{x} + width > src->width ||
      int64_t{y} + height > src->height) {
    return;
  }
  SoftImgBody* body = src->body;
  const int bpp = SoftImgBytesPerPixel(body->colorType, body->palettised, body->alpha);
  // A byte offset into the body. For example, x 3, y 2, pitch 64 and 4 bytes per pixel give 2*64 +
  // 3*4 = 140.
  const int32_t offset = y * body->pitch + x * bpp;
  dest->magic = kSoftImgMagic;
  dest->width = width;
  dest->height = height;
  dest->pixels = src->pixels + offset;
  dest->premultipliedPixels = body->premultipliedCopy ? src->premultipliedPixels + offset : nullptr;
  dest->body = body;
  // Each sub-view holds its own reference and must be released on its own.
  ++body->referenceCount;
}

int IsSoftImgValid(const SOFTIMG* view) {
  return view && view->magic == kSoftImgMagic && view->body ? 1 : 0;
}

// Expects a view that has a body.
bool IsWholeSoftImgBody(const SOFTIMG* view) {
  const SoftImgBody* body = view->body;
  return view->pixels == body->pixelBuffer && view->width == body->width &&
         view->height == body->height;
}

void ReleaseSoftImg(SOFTIMG* view) {
  if (!view || view->magic != kSoftImgMagic) return;
  SoftImgBody* body = view->body;
  // The view is cleared even when other views still keep the body alive.
  if (body && --body->referenceCount <= 0) FreeBody(body);
  view->body = nullptr;
  view->magic = 0;
}

int CopySoftImgArea(SOFTIMG* dest, const SOFTIMG* src, const IntRect* rect, int x, int y) {
  if (!IsSoftImgValid(dest) || !IsSoftImgValid(src)) return -1;
  const IntRect whole{0, 0, src->width, src->height};
  // A null rect means the whole source.
  const IntRect r = rect ? *rect : whole;
  // The conversion does not clip; an area that leaves either image is refused
  // instead of being written past the buffers.
  if (r.left < 0 || r.top < 0 || r.right > src->width || r.bottom > src->height || x < 0 ||
      y < 0 || int64_t{x} + (r.right - r.left) > dest->width ||
      int64_t{y} + (r.bottom - r.top) > dest->height) {
    return -1;
  }
  return ConvertFormatBlt(dest->pixels, dest->body->pitch, dest->body->format, src->pixels,
                          src->body->pitch, src->body->format, nullptr, 0, nullptr, x, y, &r, 0,
                          0, 0, 0, 0, 0, 0, 0);
}

void FillSoftImgRaw(SOFTIMG* view, const IntRect* rect, uint32_t value) {
  if (!IsSoftImgValid(view)) return;
  IntRect r{0, 0, view->width, view->height};
  if (rect) {
    const IntRect bounds = r;
    r = *rect;
    // Only a given rect is clipped; the default already covers the whole image.
    ClipRectToBounds(&r, &bounds);
  }
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const SoftImgBody* body = view->body;
  // A body without a format gives 0 bytes per pixel, so the loop returns without writing.
  const int bpp = body->format ? body->format->bytesPerPixel : 0;
  uint8_t* row = view->pixels + r.top * body->pitch + r.left * bpp;
  for (int j = 0; j < h; ++j, row += body->pitch) {
    if (bpp == 1) {
      // Only the low byte is used, and the 16-bit case below takes only the low 16 bits.
      std::memset(row, static_cast<int>(value & 0xFF), static_cast<size_t>(w));
    } else if (bpp == 2) {
      const auto v = static_cast<uint16_t>(value);
      for (int i = 0; i < w; ++i) std::memcpy(row + 2 * i, &v, 2);
    } else if (bpp == 4) {
      for (int i = 0; i < w; ++i) std::memcpy(row + 4 * i, &value, 4);
    } else {
      return;
    }
  }
}
