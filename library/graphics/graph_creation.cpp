/*
 * Makes graphs and fills their pixels. Creation settings live in the draw state, which
 * CreateEmptyGraph and the transfers read. The image calls add a handle, set up its original
 * image, and pass the pixels through TransferGraphImageToGraph to TransferImageToGraphPixels. That
 * step converts them into the original's in-memory image and, for a hardware original, writes the
 * device textures. Filling with a colour and copying from the draw screen work on the same two
 * stores, the textures only when the original is on the device.
 */
#include "graphics/graph_creation.h"

#include <cstring>

#include "direct3d9/device_services.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/draw_state.h"
#include "graphics/draw_target.h"
#include "graphics/dxt_decompress.h"
#include "graphics/graph_bitmap_source.h"
#include "graphics/graph_handles.h"
#include "graphics/graph_textures.h"
#include "graphics/screen_images.h"
#include "graphics/screen_settings.h"
#include "software_renderer/fill_rect.h"
#include "software_renderer/soft_image_convert.h"
#include "system/message_pump.h"
#include "graphics/graph_image.h"
#include "system/tracked_memory.h"

namespace {

int Clamp255(int value) { return value < 0 ? 0 : (value > 255 ? 255 : value); }

bool GraphicsSetUp() { return GetScreenSettings().graphicsSetUp != 0; }

// Block-compressed images are decoded into a copy of their own, so that the
// caller's image stays as it was.
class PlainImage {
 public:
  explicit PlainImage(const GraphImage* image) : source_(image) {
    // A null or uncompressed image is used as it is and nothing is copied.
    if (!image || image->format.compression == kCompressionNone) return;
    size_t bytes = 0;
    // The byte count of the first compressed level; a size that cannot be worked out fails the
    // wrapper.
    if (!ComputeDxtDataSize(image->width, image->height, image->format.compression, 1, &bytes)) {
      failed_ = true;
      return;
    }
    copy_ = *image;
    copy_.pixels = AllocGraphImageMemory(bytes);
    if (!copy_.pixels) {
      failed_ = true;
      return;
    }
    std::memcpy(copy_.pixels, image->pixels, bytes);
    // Only the first level was copied, so the copy claims no further levels.
    copy_.mipLevels = 0;
    if (DecompressDxtGraphImage(&copy_) != 0) failed_ = true;
    source_ = &copy_;
  }
  ~PlainImage() { FreeGraphImage(&copy_); }
  // A copy would share copy_'s pixels, and both destructors would release them.
  PlainImage(const PlainImage&) = delete;
  PlainImage& operator=(const PlainImage&) = delete;

  bool failed() const { return failed_; }
  const GraphImage* get() const { return source_; }

 private:
  const GraphImage* source_;
  GraphImage copy_ = {};
  bool failed_ = false;
};

// A palette original's transparent value: the first entry of the
// transparent colour, compared at the palette's depth.
void SetPaletteTransparentIndex(SoftImgBody* body, uint32_t transColor) {
  const bool is32 = body->colorType == kSoftImgColor32;
  uint32_t key = transColor & 0x00FFFFFF;
  // A 16-bit palette holds 5-6-5 entries, so the key is packed the same way: 0xFF00FF gives 0xF800
  // | 0x0000 | 0x001F = 0xF81F.
  if (!is32) key = (key >> 8 & 0xF800) | (key >> 5 & 0x07E0) | (key >> 3 & 0x001F);
  // With no matching entry the transparent index stays 0.
  body->transparentColor = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t entry = 0;
    if (is32) {
      std::memcpy(&entry, body->paletteBlock + 4 * i, 4);
      entry &= 0x00FFFFFF;
    } else {
      uint16_t e16;
      std::memcpy(&e16, body->paletteBlock + 2 * i, 2);
      entry = e16;
    }
    if (entry == key) {
      body->transparentColor = i;
      return;
    }
  }
}

// Copies the source rectangle of the image, and of the alpha image when given, into the graph at
// the destination offset. 0 on success, including an empty rectangle; -1 otherwise.
int TransferImageToGraphPixels(const GraphImage* image, const GraphImage* alphaImage,
                               const IntRect& source, int destX, int destY, GraphRecord* record) {
  // Pending draws are sent before the graph's pixels change under them.
  FlushVertexBatch();
  if (source.right <= source.left || source.bottom <= source.top) return 0;
  GraphOriginalImage* original = record->original;
  const bool hardware = original->hardwareImage != 0;
  if (hardware && !GetDirect3DState().device) return -1;
  if (destX < 0 || destY < 0) return -1;
  int width = source.right - source.left;
  int height = source.bottom - source.top;
  // Clipped to the graph; a 100-wide source at destination 60 in a 128-wide graph copies 68
  // columns.
  if (width > record->width - destX) width = record->width - destX;
  if (height > record->height - destY) height = record->height - destY;
  if (width <= 0 || height <= 0) return -1;
  const PlainImage plain(image);
  const PlainImage plainAlpha(alphaImage);
  if (plain.failed() || plainAlpha.failed()) {
    if (hardware) AppendLog("標準イメージ用のメモリ確保に失敗しました\n");
    return -1;
  }
  const int transFlag = GetDrawState().noTransColor ? 0 : 1;
  // A derived graph sits at an offset inside its original, so the position is moved into the
  // original's coordinates.
  const int x = record->originalX + destX;
  const int y = record->originalY + destY;
  // The original keeps its pixels in memory in either renderer: the device's
  // textures are filled again from them when the device is made anew.
  if (ConvertGraphImageToSoftImg(plain.get(), plainAlpha.get(), &original->image, source.left,
                                 source.top, width, height, x, y, transFlag) < 0) {
    return -1;
  }
  // The transparent index is found again after the palette may have changed.
  if (original->palette) {
    SetPaletteTransparentIndex(original->image.body, original->transparentColor);
  }
  if (!hardware) return 0;
  const IntRect area = {x, y, x + width, y + height};
  if (WriteGraphTextures(original, area, image, source.left, source.top) != 0) return -1;
  // Only a write covering the whole original clears its stale flag; a partial write leaves it as
  // it was.
  if (area.left == 0 && area.top == 0 && area.right == original->width &&
      area.bottom == original->height) {
    original->texturesStale = 0;
  }
  return 0;
}

// The images to transfer: the caller's, or views of its two bitmaps.
bool PickSources(const ColorFormat* format, HBITMAP__* bitmap, HBITMAP__* alphaBitmap,
                 int bitmapFlag, const GraphImage*& image, const GraphImage*& alphaImage,
                 GraphImage* bitmapImage, GraphImage* alphaBitmapImage) {
  // With no bitmap flag the caller's images are used unchanged.
  if (!bitmapFlag) return true;
  if (DescribeBitmapImage(bitmap, format, bitmapImage) != 0) return false;
  image = bitmapImage;
  // With bitmaps, the alpha comes only from the alpha bitmap; any alpha image the caller passed is
  // dropped.
  alphaImage = nullptr;
  if (alphaBitmap) {
    if (DescribeBitmapImage(alphaBitmap, format, alphaBitmapImage) != 0) return false;
    alphaImage = alphaBitmapImage;
  }
  return true;
}

void MirrorPair(GraphImage* image, GraphImage* alphaImage) {
  if (image) MirrorGraphImage(image);
  // An alpha image with no pixels is left as it is.
  if (alphaImage && alphaImage->pixels) MirrorGraphImage(alphaImage);
}

GraphImage* AlphaOrNull(GraphImage* alphaImage) {
  // An alpha image without pixels counts as no alpha image.
  return alphaImage && alphaImage->pixels ? alphaImage : nullptr;
}

}  // namespace

int SetGraphCreateColorBits(int bits) {
  GetDrawState().createColorBits = bits;
  return 0;
}

int GetGraphCreateColorBits() { return GetDrawState().createColorBits; }

int SetDrawValidGraphCreateFlag(int flag) {
  GetDrawState().createDrawValid = flag;
  return 0;
}

int GetDrawValidGraphCreateFlag() { return GetDrawState().createDrawValid; }

int SetAlphaTestGraphCreateFlag(int flag) {
  GetDrawState().createAlphaTest = flag;
  return 0;
}

int GetAlphaTestGraphCreateFlag() { return GetDrawState().createAlphaTest; }

int SetEmptyGraphAlphaFlag(int flag) {
  GetDrawState().createEmptyGraphAlpha = flag;
  return 0;
}

int GetEmptyGraphAlphaFlag() { return GetDrawState().createEmptyGraphAlpha; }

int SetSystemMemoryCopyFlag(int flag) {
  GetDrawState().createSystemMemoryCopy = flag;
  return 0;
}

int GetSystemMemoryCopyFlag() { return GetDrawState().createSystemMemoryCopy; }

int GetMovieGraphCreateFlag() { return GetDrawState().movieGraphCreating; }

int EnableGraphTransColor(int flag) {
  // The flag is stored inverted: 0 turns the transparent colour off, any other value turns it on.
  GetDrawState().noTransColor = flag == 0 ? 1 : 0;
  return 0;
}

int SetGraphTransColor(int red, int green, int blue) {
  // Ignored on an 8-bit screen. Otherwise each part is clamped and packed as 0x00RRGGBB, so 300,
  // -5, 128 gives 0xFF0080.
  if (GetScreenSettings().colorBits == 8) return 0;
  GetDrawState().transColor = static_cast<uint32_t>(Clamp255(red)) << 16 |
                              static_cast<uint32_t>(Clamp255(green)) << 8 |
                              static_cast<uint32_t>(Clamp255(blue));
  return 0;
}

// The third argument is ignored; the alpha follows the empty-graph alpha flag, and the -1 asks for
// no mip levels.
int CreateEmptyGraph(int width, int height, int) {
  WaitWhileInactive();
  const int graph = AddGraphHandle();
  if (SetupGraphOriginalImage(-1, graph, width, height, GetDrawState().createEmptyGraphAlpha, 0,
                              0) != 0) {
    return -1;
  }
  return graph;
}

// Makes a graph shaped for the image without filling its pixels. Alpha comes from alpha bits in
// the format or a separate alpha image; one byte per pixel with neither makes a palette graph, and
// 0 mip levels is passed as -1.
int CreateGraphForGraphImage(const GraphImage* image, const GraphImage* alphaImage, int) {
  if (!GraphicsSetUp() || !image) return -1;
  WaitWhileInactive();
  if (alphaImage &&
      (alphaImage->width != image->width || alphaImage->height != image->height)) {
    return -1;
  }
  const ColorFormat& format = image->format;
  const int alpha = format.alphaWidth != 0 || alphaImage ? 1 : 0;
  const int palette = format.bytesPerPixel == 1 && format.alphaWidth == 0 && !alphaImage ? 1 : 0;
  const int graph = AddGraphHandle();
  if (SetupGraphOriginalImage(image->mipLevels ? image->mipLevels : -1, graph, image->width,
                              image->height, alpha, palette,
                              static_cast<int>(format.compression)) != 0) {
    return -1;
  }
  return graph;
}

int CreateGraphFromGraphImagePair(GraphImage* image, GraphImage* alphaImage, int unusedFlag,
                                  int mirrorFlag, int mirrorImageFlag) {
  if (!image) return -1;
  alphaImage = AlphaOrNull(alphaImage);
  UpdateColorFormatUnusedMask(&image->format);
  if (alphaImage) UpdateColorFormatUnusedMask(&alphaImage->format);
  // Mirrored only when both flags are 1, and mirrored back afterwards so the caller's images end
  // as they began.
  const bool mirror = mirrorFlag == 1 && mirrorImageFlag == 1;
  if (mirror) MirrorPair(image, alphaImage);
  int graph = CreateGraphForGraphImage(image, alphaImage, unusedFlag);
  if (graph != -1 && TransferGraphImageToGraph(nullptr, nullptr, nullptr, nullptr, 0, image,
                                               alphaImage, 0, 0, graph, 0) != 0) {
    // A graph whose pixels could not be filled would show whatever the new
    // image held; the caller gets no half-made graph.
    RemoveGraph(graph, 0);
    graph = -1;
  }
  if (mirror) MirrorPair(image, alphaImage);
  return graph;
}

int UpdateGraphFromGraphImagePair(GraphImage* image, GraphImage* alphaImage, int graph, int,
                                  int mirrorFlag, int mirrorImageFlag) {
  if (!image) return -1;
  alphaImage = AlphaOrNull(alphaImage);
  UpdateColorFormatUnusedMask(&image->format);
  if (alphaImage) UpdateColorFormatUnusedMask(&alphaImage->format);
  const GraphRecord* record = GetGraphRecord(graph);
  // The image and any alpha image must match the graph's size exactly.
  if (!record || image->width != record->width || image->height != record->height ||
      (alphaImage &&
       (alphaImage->width != record->width || alphaImage->height != record->height))) {
    return -1;
  }
  const bool mirror = mirrorFlag == 1 && mirrorImageFlag == 1;
  if (mirror) MirrorPair(image, alphaImage);
  const int result = TransferGraphImageToGraph(nullptr, nullptr, nullptr, nullptr, 0, image,
                                               alphaImage, 0, 0, graph, 0);
  if (mirror) MirrorPair(image, alphaImage);
  return result == 0 ? 0 : -1;
}

int UpdateGraphFromGraphImage(GraphImage* image, int graph) {
  return UpdateGraphFromGraphImagePair(image, nullptr, graph, 0, 0, 0);
}

int CreateDivGraphFromGraphImage(GraphImage* image, GraphImage* alphaImage, int allNum, int xNum,
                                 int yNum, int width, int height, int* handles, int unusedFlag,
                                 int mirrorFlag, int mirrorImageFlag) {
  // More pieces than the grid holds would leave slots of the caller's array
  // unfilled while reporting success.
  if (!handles || allNum < 0 || xNum < 0 || yNum < 0 ||
      allNum > static_cast<int64_t>(xNum) * yNum) {
    return -1;
  }
  // Every piece is a graph derived from one whole graph, and the whole graph's handle is removed
  // once the pieces exist.
  const int whole =
      CreateGraphFromGraphImagePair(image, alphaImage, unusedFlag, mirrorFlag, mirrorImageFlag);
  if (whole == -1) return -1;
  int made = 0;
  for (int row = 0; row < yNum && made < allNum; ++row) {
    for (int column = 0; column < xNum && made < allNum; ++column) {
      // With the mirror flag the columns are read right to left to match the mirrored image; 4
      // columns of 32 put column 0 at x = 96.
      const int x = mirrorFlag == 1 ? width * (xNum - 1 - column) : width * column;
      const int piece = CreateDerivedGraph(x, row * height, width, height, whole);
      if (piece == -1) {
        AppendLog("グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage\n");
        // On a failed piece, the pieces made so far and the whole graph are removed, so none of
        // the handles written so far stay valid.
        for (int i = 0; i < made; ++i) RemoveGraph(handles[i], 0);
        RemoveGraph(whole, 0);
        return -1;
      }
      handles[made++] = piece;
    }
  }
  RemoveGraph(whole, 0);
  return 0;
}

int TransferGraphImageToGraph(const ColorFormat* format, HBITMAP__* bitmap,
                              HBITMAP__* alphaBitmap, const char* fileName, int bitmapFlag,
                              const GraphImage* image, const GraphImage* alphaImage, int x, int y,
                              int graph, int mirrorFlag) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!GraphicsSetUp() || !record) return -1;
  // The file name, offset and mirror flag are recorded on the graph before the pixels are read.
  SetGraphSourceFile(graph, fileName, -1);
  record->fileX = x;
  record->fileY = y;
  record->fileMirror = mirrorFlag;
  GraphImage bitmapImage = {};
  GraphImage alphaBitmapImage = {};
  if (!PickSources(format, bitmap, alphaBitmap, bitmapFlag, image, alphaImage, &bitmapImage,
                   &alphaBitmapImage) ||
      !image) {
    return -1;
  }
  // The source is the graph's own size taken from x, y in the image.
  const IntRect source = {x, y, x + record->width, y + record->height};
  return TransferImageToGraphPixels(image, alphaImage, source, 0, 0, record);
}

int TransferGraphImageRectToGraph(const ColorFormat* format, HBITMAP__* bitmap,
                                  HBITMAP__* alphaBitmap, const char* fileName, int bitmapFlag,
                                  const IntRect* source, int destX, int destY,
                                  const GraphImage* image, const GraphImage* alphaImage, int graph,
                                  int mirrorFlag) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!GraphicsSetUp() || !record || !source) return -1;
  SetGraphSourceFile(graph, fileName, -1);
  // The recorded offset is where the graph's origin falls in the source image.
  record->fileX = source->left - destX;
  record->fileY = source->top - destY;
  record->fileMirror = mirrorFlag;
  GraphImage bitmapImage = {};
  GraphImage alphaBitmapImage = {};
  if (!PickSources(format, bitmap, alphaBitmap, bitmapFlag, image, alphaImage, &bitmapImage,
                   &alphaBitmapImage) ||
      !image) {
    return -1;
  }
  return TransferImageToGraphPixels(image, alphaImage, *source, destX, destY, record);
}

// Each part is clamped to 0..255. A software graph takes the colour without its alpha; a hardware
// graph gets the fill in its textures and in its in-memory image.
int FillGraphWithColor(int graph, int red, int green, int blue, int alpha) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  red = Clamp255(red);
  green = Clamp255(green);
  blue = Clamp255(blue);
  alpha = Clamp255(alpha);
  GraphOriginalImage* original = record->original;
  const IntRect whole = {0, 0, record->width, record->height};
  const IntRect area = {record->originalX, record->originalY, record->originalX + record->width,
                        record->originalY + record->height};
  if (!original->hardwareImage) {
    FillRectOnSoftImg(&record->view, &whole, ComposeColorCode(red, green, blue));
    return 0;
  }
  // The device fills render targets only; another graph is refused rather
  // than reported filled.
  if (!GetDirect3DState().device || !original->drawValid) return -1;
  // What was drawn into the graph must be on it before the fill.
  FlushVertexBatch();
  EndDeviceScene();
  const uint32_t argb = static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(red) << 16 |
                        static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
  if (FillGraphTextures(original, area, argb) != 0) return -1;
  // The in-memory copy gets the same fill, so that textures filled again from it keep the colour.
  FillSoftImgRaw(&record->view, &whole,
                 PackColorCode(original->image.body->format, red, green, blue, alpha));
  return 0;
}

// The rectangle must lie inside the draw target and match the graph's size exactly; a 64 by 32
// graph needs x2 - x1 = 64 and y2 - y1 = 32.
int CopyDrawScreenToGraph(int x1, int y1, int x2, int y2, int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  FlushVertexBatch();
  EndDeviceScene();
  if (GetScreenSettings().hardwareOn) {
    const DrawStateRecord& state = GetDrawState();
    if (x1 < 0 || x1 >= x2 || x2 > state.targetWidth || y1 < 0 || y1 >= y2 ||
        y2 > state.targetHeight || record->width != x2 - x1 || record->height != y2 - y1) {
      return -1;
    }
    GraphOriginalImage* original = record->original;
    // A graph that is a render target on the device is copied on the device.
    if (original->hardwareImage && original->drawValid) {
      const IntRect area = {record->originalX, record->originalY,
                            record->originalX + record->width, record->originalY + record->height};
      return CopyRenderTargetToGraphTextures(original, area, x1, y1);
    }
    // The device's picture is read through the screen lock.
    const IntRect rect = {x1, y1, x2, y2};
    GraphImage view = {};
    if (LockDrawScreenPixels(&rect, &view) != 0) return -1;
    const IntRect whole = {0, 0, view.width, view.height};
    const int result = TransferImageToGraphPixels(&view, nullptr, whole, 0, 0, record);
    UnlockDrawScreenPixels();
    return result;
  }
  // In software the source is the current draw target graph when one is valid, otherwise the
  // primary screen.
  const SOFTIMG* source = GetPrimaryScreenSoftImg();
  if (const GraphRecord* target = GetGraphRecord(GetDrawTarget())) source = &target->view;
  if (!IsSoftImgValid(source)) return -1;
  if (x1 < 0 || x1 >= x2 || x2 > source->width || y1 < 0 || y1 >= y2 || y2 > source->height ||
      record->width != x2 - x1 || record->height != y2 - y1) {
    return -1;
  }
  const IntRect rect = {x1, y1, x2, y2};
  if (CopySoftImgArea(&record->view, source, &rect, 0, 0) < 0) return -1;
  return 0;
}
