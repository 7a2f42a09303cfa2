// The hardware half of graphs: how an original is cut into textures under
// the device's size limits, the draw pieces of each graph, and the textures
// themselves, filled from the original's system-memory image.
#ifndef OMBREL_GRAPHICS_GRAPH_TEXTURES_H
#define OMBREL_GRAPHICS_GRAPH_TEXTURES_H

#include "graphics/graph_handles.h"

struct TextureSplitLimits {
  int userLimit;     // 0 none
  int deviceLimit;   // the device's largest texture side
  int noSplit;       // the global no-split setting
  int screenWidth;
};

// Cuts an extent into texture sizes (powers of two, at least 8) into sizes;
// returns how many, or -1 when more than capacity would be needed. noSplit
// keeps one texture unless the extent is beyond the limit.
int SplitTextureExtent(int extent, int* sizes, int capacity, int noSplit,
                       const TextureSplitLimits& limits);

// The texture kind of a hardware original, from its flag bytes.
int GraphFormatIndex(const GraphOriginalImage& original);

constexpr int kGraphFormatKinds = 14;
// The pixel layout of each texture kind (R5G6B5, X8R8G8B8, A4R4G4B4,
// A8R8G8B8, A1R5G5B5, alpha-test A8R8G8B8, DXT1-DXT5, then the draw-valid
// R5G6B5, X8R8G8B8 and A8R8G8B8), made on first use; null past the last.
const ColorFormat* GetGraphFormatColorFormat(int index);
// The layout GraphFormatIndex would choose for these loose flags.
const ColorFormat* GraphFormatColorFormatForFlags(int alpha, int drawValid, int alphaTest,
                                                  int thirtyTwo);

// Fills the original's piece grid from its size; squareOnly cuts every
// non-square piece into squares of its shorter side. 0 or -1.
int LayoutGraphTexturePieces(GraphOriginalImage* original, const TextureSplitLimits& limits,
                             int squareOnly);
// Rebuilds the record's draw pieces from its area of the original; 0, or
// -1 when no piece overlaps it.
int BuildGraphDrawPieces(GraphRecord* record);
void FreeGraphDrawPieces(GraphRecord* record);

// The device's limits for new originals.
TextureSplitLimits CurrentTextureSplitLimits();
// Makes the hardware half of a freshly set-up original: the flags, the mip
// count (-1: one level), the DXT code, the piece grid and the textures.
// 0 or -1.
int SetupGraphHardwareImage(GraphOriginalImage* original, int mipCount, int dxtCode);
// Each piece's texture (render targets and textures with a system-memory
// copy in the device's pool, others managed), its system-memory copy and
// its level-0 surface, cleared; -1 without a device or when the format or
// a texture cannot be made.
int CreateGraphTextures(GraphOriginalImage* original);
int ReleaseGraphTextures(GraphOriginalImage* original);
// Frees the piece grid after releasing its textures.
void FreeGraphTexturePieces(GraphOriginalImage* original);
// Whether every texture keeps a system-memory copy, whatever the graph's
// setting.
bool SystemMemoryCopyForced();
// The texture a piece's pixels are written into: its system-memory copy, or
// the managed texture itself; and the step that sends a written copy to the
// device's texture (nothing for a managed one). 0 or -1.
DeviceTexture* WritablePieceTexture(const GraphTexturePiece& piece);
int SendWrittenPieceTexture(const GraphTexturePiece& piece);
// The layout of the original's textures, null when the device has none.
const ColorFormat* GraphTextureColorFormat(const GraphOriginalImage& original);

// The original's pixels in area (original coordinates) changed in its
// image: they go to every texture piece they touch, with the mip levels
// below. image, when given, is what was transferred, with (imageX, imageY)
// the image pixel at the area's top-left: DXT textures take its blocks, and
// a transfer of the whole original takes its own mip levels. 0 or -1, after
// a log line.
int WriteGraphTextures(GraphOriginalImage* original, const IntRect& area, const GraphImage* image,
                       int imageX, int imageY);
// Fills area (original coordinates) of a render-target original's textures
// with one A8R8G8B8 value: a piece the area covers whole, the rest of each
// piece up to the used edge's repeat; 0 or -1.
int FillGraphTextures(GraphOriginalImage* original, const IntRect& area, uint32_t argb);
// Copies the device's current render target from (sourceX, sourceY) into
// area (original coordinates) of a render-target original; 0 or -1.
int CopyRenderTargetToGraphTextures(GraphOriginalImage* original, const IntRect& area,
                                    int sourceX, int sourceY);
// Marks the original's image as changed as a whole: the textures take it
// before their next use.
void MarkGraphPixelsChanged(GraphOriginalImage* original);
// Copies the image into the textures when it changed since; 0 or -1.
int RefreshGraphTextures(GraphOriginalImage* original);

// The passes over the graph table around a device re-creation.
void ReleaseAllGraphTextures();
void CreateAllGraphTextures();
// The first piece's texture and level-0 surface of a live hardware graph,
// filled and current, else null.
DeviceTexture* GetGraphTexture(int graph);
DeviceSurface* GetGraphSurface(int graph, int* colorKind);

#endif
