#include <string.h>

#include "direct3d9/d3d_types.h"
#include "direct3d9/device_textures.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/surface_formats.h"
#include "direct3d9/vertex_batch.h"
#include "graphics/color_format.h"
#include "graphics/draw_state.h"
#include "graphics/graph_textures.h"
#include "graphics/screen_settings.h"
#include "system/log.h"
#include "system/tracked_memory.h"

namespace {

bool IsHardwareOriginal(const GraphOriginalImage* original) {
  return original && original->hardwareImage && original->pieces;
}

int FullMipChain(int width, int height) {
  int levels = 1;
  while (width > 1 || height > 1) {
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
    ++levels;
  }
  return levels;
}

// New textures hold whatever the device left in them: colour textures are
// cleared level by level, render targets with a fill. DXT textures are
// always filled whole by their transfer.
int ClearPieceTexture(const GraphOriginalImage& original, GraphTexturePiece& piece,
                      const ColorFormat& format) {
  if (original.drawValid) return FillDeviceSurface(piece.surface, nullptr, 0);
  if (format.compression != kCompressionNone) return 0;
  DeviceTexture* written = WritablePieceTexture(piece);
  const int levels = GetDeviceTextureLevelCount(written);
  for (int level = 0; level < levels; ++level) {
    DeviceLockedPixels locked = {};
    if (LockDeviceTextureLevel(written, level, 0, &locked) != 0) return -1;
    for (int y = 0; y < locked.height; ++y) {
      memset(locked.pixels + y * locked.pitch, 0,
             static_cast<size_t>(locked.width) * format.bytesPerPixel);
    }
    UnlockDeviceTextureLevel(written, level);
  }
  return SendWrittenPieceTexture(piece);
}

}  // namespace

TextureSplitLimits CurrentTextureSplitLimits() {
  const Direct3DState& state = GetDirect3DState();
  TextureSplitLimits limits = {};
  limits.userLimit = state.userTextureSizeLimit;
  limits.deviceLimit = state.maxTextureSize > 0 ? state.maxTextureSize : 256;
  limits.noSplit = state.noTextureSplit;
  limits.screenWidth = GetScreenSettings().width;
  return limits;
}

int SetupGraphHardwareImage(GraphOriginalImage* original, int mipCount, int dxtCode) {
  original->hardwareImage = 1;
  if (original->drawValid) {
    // Render targets get no mip levels and always live in the device's
    // own memory.
    original->systemMemoryCopy = 1;
    original->alphaTest = 0;
    mipCount = 1;
  } else {
    original->systemMemoryCopy = GetDrawState().createSystemMemoryCopy ? 1 : 0;
  }
  // -1 takes the mip setting, which nothing changes from one level.
  if (mipCount < 1) mipCount = 1;
  original->mipCount = mipCount;
  original->mipLevels = static_cast<uint8_t>(mipCount > 255 ? 255 : mipCount);
  original->dxtCode = static_cast<uint8_t>(dxtCode >= 1 && dxtCode <= 5 ? dxtCode : 0);
  // A blend graph's weights go to the alpha channel, which the device's
  // threshold reads.
  if (original->blendGraph) {
    original->alpha = 1;
    original->colorBits = 32;
  }
  // A keyed graph's texture is 32-bit unless 16 bits were asked for: the
  // 16-bit alpha-test format (A1R5G5B5) drops the lowest bit of the green
  // that the graph's R5G6B5 pixels hold.
  if (original->alphaTest && GetDrawState().createColorBits == 0) original->colorBits = 32;
  original->formatIndex = GraphFormatIndex(*original);
  if (LayoutGraphTexturePieces(original, CurrentTextureSplitLimits(),
                               GetDirect3DState().squareTexturesOnly) != 0)
    return -1;
  return CreateGraphTextures(original);
}

bool SystemMemoryCopyForced() {
  // An Ex device refuses managed textures, so every texture it gets keeps
  // its pixels in a system-memory copy of its own.
  return GetDirect3DState().deviceEx != nullptr;
}

DeviceTexture* WritablePieceTexture(const GraphTexturePiece& piece) {
  return piece.stagingTexture ? piece.stagingTexture : piece.texture;
}

int SendWrittenPieceTexture(const GraphTexturePiece& piece) {
  if (!piece.stagingTexture) return 0;
  return UpdateDeviceTexture(piece.stagingTexture, piece.texture);
}

const ColorFormat* GraphTextureColorFormat(const GraphOriginalImage& original) {
  const Direct3DState& state = GetDirect3DState();
  if (original.formatIndex < 0 || original.formatIndex >= kTextureFormatKinds) return nullptr;
  const int format = state.textureFormats[original.formatIndex];
  if (format == 0) return nullptr;
  if (const ColorFormat* known = GetD3DFormatColorFormat(format)) return known;
  // Block-compressed textures are described by the graph format of their
  // code.
  static const int kDxtFormats[] = {D_D3DFMT_DXT1, D_D3DFMT_DXT2, D_D3DFMT_DXT3, D_D3DFMT_DXT4,
                                    D_D3DFMT_DXT5};
  for (int code = 1; code <= 5; ++code) {
    if (format == kDxtFormats[code - 1]) return GetGraphFormatColorFormat(5 + code);
  }
  return nullptr;
}

int CreateGraphTextures(GraphOriginalImage* original) {
  const Direct3DState& state = GetDirect3DState();
  if (!state.device) return -1;
  if (!IsHardwareOriginal(original)) return 0;
  const ColorFormat* colorFormat = GraphTextureColorFormat(*original);
  if (!colorFormat) {
    AppendLog("指定のフォーマットで作成できるテクスチャフォーマットがありませんでした\n");
    return -1;
  }
  const int format = state.textureFormats[original->formatIndex];
  const bool drawValid = original->drawValid != 0;
  const bool copy = !drawValid && (original->systemMemoryCopy || SystemMemoryCopyForced());
  const DeviceTextureUse use = drawValid ? DeviceTextureUse::kRenderTarget
                               : copy    ? DeviceTextureUse::kDevicePool
                                         : DeviceTextureUse::kManaged;
  for (int i = 0; i < original->pieceCount; ++i) {
    GraphTexturePiece& piece = original->pieces[i];
    if (piece.texture) continue;
    // A piece cut smaller than the image has a shorter chain.
    int levels = FullMipChain(piece.textureWidth, piece.textureHeight);
    if (original->mipCount < levels) levels = original->mipCount;
    piece.texture =
        CreateDeviceTexture(piece.textureWidth, piece.textureHeight, levels, use, format);
    if (!piece.texture) {
      AppendLog("書き込み専用テクスチャの作成に失敗しました\n");
      return -1;
    }
    if (copy) {
      piece.stagingTexture = CreateDeviceTexture(piece.textureWidth, piece.textureHeight, levels,
                                                 DeviceTextureUse::kSystemMemoryCopy, format);
      if (!piece.stagingTexture) {
        AppendLog("メモリテクスチャの作成に失敗しました\n");
        return -1;
      }
    }
    piece.surface = GetDeviceTextureSurface(piece.texture);
    if (!piece.surface) {
      AppendLog("テクスチャのサーフェスアドレスの取得に失敗しました\n");
      return -1;
    }
    if (ClearPieceTexture(*original, piece, *colorFormat) != 0) return -1;
  }
  return 0;
}

// Software originals have no pieces, so this does nothing for them.
int ReleaseGraphTargetSurfaces(GraphOriginalImage* original) {
  if (!original || !original->pieces) return 0;
  for (int i = 0; i < original->pieceCount; ++i)
    ReleaseDeviceObject(original->pieces[i].targetSurface);
  return 0;
}

int ReleaseGraphTextures(GraphOriginalImage* original) {
  if (!original || !original->pieces) return 0;
  ReleaseGraphTargetSurfaces(original);
  for (int i = 0; i < original->pieceCount; ++i) {
    GraphTexturePiece& piece = original->pieces[i];
    ReleaseDeviceObject(piece.surface);
    ReleaseDeviceObject(piece.texture);
    ReleaseDeviceObject(piece.stagingTexture);
  }
  return 0;
}

void FreeGraphTexturePieces(GraphOriginalImage* original) {
  if (!original->pieces) return;
  ReleaseGraphTextures(original);
  FreeTrackedMemory(original->pieces);
  original->pieces = nullptr;
  original->pieceCount = 0;
}

void MarkGraphPixelsChanged(GraphOriginalImage* original) {
  if (original) original->texturesStale = 1;
}

int RefreshGraphTextures(GraphOriginalImage* original) {
  if (!IsHardwareOriginal(original) || !original->texturesStale) return 0;
  if (!GetDirect3DState().device || !IsSoftImgValid(&original->image)) return -1;
  const IntRect whole = {0, 0, original->width, original->height};
  if (WriteGraphTextures(original, whole, nullptr, 0, 0) != 0) return -1;
  original->texturesStale = 0;
  return 0;
}

void ReleaseAllGraphTextures() {
  for (int slot = 0; slot < GraphTableEndIndex(); ++slot) {
    const GraphRecord* record = GetGraphRecord(GraphHandleAtSlot(slot));
    if (record) ReleaseGraphTextures(record->original);
  }
}

void CreateAllGraphTextures() {
  for (int slot = 0; slot < GraphTableEndIndex(); ++slot) {
    const GraphRecord* record = GetGraphRecord(GraphHandleAtSlot(slot));
    if (!record || !IsHardwareOriginal(record->original)) continue;
    GraphOriginalImage* original = record->original;
    const bool made = !original->pieces[0].texture;
    if (CreateGraphTextures(original) != 0 || !made) continue;
    // New textures take the pixels the original keeps in memory before
    // their next use; an original shared by several graphs is filled once.
    // Block-compressed textures cannot be made from them: the graph restore
    // handler loads their files again.
    const ColorFormat* format = GraphTextureColorFormat(*original);
    if (format && format->compression == kCompressionNone) original->texturesStale = 1;
  }
}

DeviceTexture* GetGraphTexture(int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record || !IsHardwareOriginal(record->original) || record->drawPieceCount == 0)
    return nullptr;
  RefreshGraphTextures(record->original);
  return record->drawPieces[0].texturePiece->texture;
}

DeviceSurface* GetGraphSurface(int graph, int* colorKind) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record || !IsHardwareOriginal(record->original) || record->drawPieceCount == 0)
    return nullptr;
  RefreshGraphTextures(record->original);
  if (colorKind) *colorKind = record->original->formatIndex;
  return record->drawPieces[0].texturePiece->surface;
}
