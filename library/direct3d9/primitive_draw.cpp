/*
 * Draws untextured boxes, outlines and lines through the shared vertex batch, and sends indexed
 * grids and caller-built vertex lists straight to the device. The batched paths begin a scene,
 * unbind any draw texture, let PrepareDeviceDraw set the modulation state, and scale the requested
 * colour by the cache's device colour before appending vertices. The direct paths flush the batch
 * first, so earlier batched draws reach the device first, then set the vertex format and call the
 * device's user-pointer draw.
 */
#include "direct3d9/primitive_draw.h"

#include <string.h>

#include "direct3d9/blend_apply.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/d3d_types.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_prepare.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/vertex_batch.h"

namespace {

// Bytes per vertex: the x, y, z and rhw floats, then a 32-bit colour.
constexpr int kUntexturedStride = 20;

void ClearDrawTexture(bool alsoWhenForced) {
  DeviceStateCache& cache = GetDeviceStateCache();
  // Nothing changes when no texture is bound, unless the caller also reacts to a forced resend.
  // The batch is flushed before the change, so queued vertices keep the old texture.
  if (!cache.drawTexture && !(alsoWhenForced && cache.forceResend)) return;
  FlushVertexBatch();
  cache.textureDirty = 1;
  // Blend state is marked dirty only when a texture was actually unbound.
  if (cache.drawTexture) cache.blendDirty = 1;
  cache.drawTexture = nullptr;
}

void ApplyBlendWhenDirty() {
  DeviceStateCache& cache = GetDeviceStateCache();
  // The blend state is reapplied only when the texture or the blend was marked dirty.
  if (cache.blendDirty || cache.textureDirty) ApplyDeviceBlendState(nullptr, 1, 0);
}

// Writes x, y, the draw Z and, when given, the colour; rhw is the array's.
uint8_t* PutVertex(uint8_t* vertex, float x, float y, const uint32_t* color) {
  float z = GetDeviceCoreInputs().drawZ;
  memcpy(vertex, &x, 4);
  memcpy(vertex + 4, &y, 4);
  memcpy(vertex + 8, &z, 4);
  if (color) memcpy(vertex + 16, color, 4);
  return vertex + kUntexturedStride;
}

// Two triangles in the batch's rectangle order; flat shading takes each
// triangle's colour from its first vertex, so only V0 and V3 need it unless
// every vertex is asked for.
uint8_t* PutRectangle(uint8_t* v, float left, float top, float right, float bottom,
                      uint32_t color, bool colorOnAll) {
  const uint32_t* all = colorOnAll ? &color : nullptr;
  v = PutVertex(v, left, top, &color);
  v = PutVertex(v, right, top, all);
  v = PutVertex(v, left, bottom, all);
  v = PutVertex(v, right, bottom, &color);
  v = PutVertex(v, left, bottom, all);
  return PutVertex(v, right, top, all);
}

void Order(int* a, int* b) {
  if (*a > *b) {
    int t = *a;
    *a = *b;
    *b = t;
  }
}

uint32_t PreparePrimitive() {
  BeginDeviceScene();
  PrepareDeviceDraw(nullptr, nullptr, kDrawColorModulate);
  // Returns the device colour that PrepareDeviceDraw left in the cache, which then scales the
  // primitive colour.
  return GetDeviceStateCache().deviceColor;
}

}  // namespace

uint32_t ComputePrimitiveColor(ColorCode color, uint32_t deviceColor) {
  int r = 0, g = 0, b = 0;
  SplitColorCode(color, &r, &g, &b);
  // Each channel is scaled by the matching device channel, and the device alpha is kept: r, g, b =
  // 255, 128, 0 with device colour 0x80FF8040 give 0x80FF4000.
  uint32_t red = r * ((deviceColor >> 16) & 0xFF) / 255;
  uint32_t green = g * ((deviceColor >> 8) & 0xFF) / 255;
  uint32_t blue = b * (deviceColor & 0xFF) / 255;
  return (deviceColor & 0xFF000000u) | red << 16 | green << 8 | blue;
}

int PaintFilledBoxByDevice(int x1, int y1, int x2, int y2, ColorCode color) {
  if (!GetDeviceOps()) return -1;
  Order(&x1, &x2);
  Order(&y1, &y2);
  IntRect box = {x1, y1, x2, y2};
  // The box is ordered and clipped before any device work, and a box left empty returns 0 without
  // beginning a scene.
  ClipRectToBounds(&box, &GetDeviceCoreInputs().drawArea);
  if (box.left == box.right || box.top == box.bottom) return 0;
  BeginDeviceScene();
  // Passing true also resets the texture state on a forced resend.
  ClearDrawTexture(true);
  PrepareDeviceDraw(nullptr, nullptr, kDrawColorModulate);
  uint32_t vertexColor = ComputePrimitiveColor(color, GetDeviceStateCache().deviceColor);
  ApplyBlendWhenDirty();
  uint8_t* v = AppendBatchVertices(D_D3DPT_TRIANGLELIST, 6);
  PutRectangle(v, static_cast<float>(box.left), static_cast<float>(box.top),
               static_cast<float>(box.right), static_cast<float>(box.bottom), vertexColor, false);
  CommitBatchVertices(6);
  return 0;
}

int PaintBoxOutlineByDevice(int x1, int y1, int x2, int y2, ColorCode color) {
  if (!GetDeviceOps()) return -1;
  BeginDeviceScene();
  ClearDrawTexture(false);
  uint32_t vertexColor = ComputePrimitiveColor(color, PreparePrimitive());
  Order(&x1, &x2);
  Order(&y1, &y2);
  ApplyBlendWhenDirty();
  float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  float fx2 = static_cast<float>(x2), fy2 = static_cast<float>(y2);
  // The four sides share no pixel, so a blended outline is even.
  uint8_t* v = AppendBatchVertices(D_D3DPT_TRIANGLELIST, 24);
  v = PutRectangle(v, fx1, fy1, fx2, fy1 + 1, vertexColor, true);
  v = PutRectangle(v, fx2 - 1, fy1 + 1, fx2, fy2, vertexColor, true);
  v = PutRectangle(v, fx1, fy1 + 1, fx1 + 1, fy2, vertexColor, true);
  PutRectangle(v, fx1 + 1, fy2 - 1, fx2 - 1, fy2, vertexColor, true);
  CommitBatchVertices(24);
  return 0;
}

int PaintLineByDevice(int x1, int y1, int x2, int y2, ColorCode color) {
  if (!GetDeviceOps()) return -1;
  // A zero-length line draws nothing and returns 0.
  if (x1 == x2 && y1 == y2) return 0;
  BeginDeviceScene();
  ClearDrawTexture(false);
  uint32_t vertexColor = ComputePrimitiveColor(color, PreparePrimitive());
  ApplyBlendWhenDirty();
  float endX = static_cast<float>(x2), endY = static_cast<float>(y2);
  // Pulling the end in by a tenth leaves the last pixel undrawn, as the
  // software lines do.
  if (x1 == x2) endY += y1 < y2 ? -0.1f : 0.1f;
  // Only horizontal and vertical lines are shortened; a diagonal line keeps its end point.
  if (y1 == y2) endX += x1 < x2 ? -0.1f : 0.1f;
  uint8_t* v = AppendBatchVertices(D_D3DPT_LINELIST, 2);
  v = PutVertex(v, static_cast<float>(x1), static_cast<float>(y1), &vertexColor);
  PutVertex(v, endX, endY, &vertexColor);
  CommitBatchVertices(2);
  return 0;
}

int DrawIndexedGridByDevice(int cols, const void* vertices, int rows) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return 0;
  // Indices are 16 bits wide, and one row pair must fit one draw.
  if (cols < 2 || rows < 2 || cols > 499 || cols * rows > 65536) return -1;
  FlushVertexBatch();
  constexpr uint32_t kFvf = 0x144;
  // One row pair takes 2 * cols indices plus a joining index on each side, so cols of 499 gives
  // 1000, the size of this buffer.
  uint16_t indices[1000];
  int n = 0;
  auto draw = [&]() {
    // A strip needs at least three indices for one triangle; the count passed is n - 2.
    if (n < 3) return;
    SendDeviceFvf(kFvf);
    ops->DrawIndexedPrimitiveUP(D_D3DPT_TRIANGLESTRIP, 0, cols * rows, n - 2, indices, vertices,
                                28);
  };
  for (int r = 0; r + 1 < rows; ++r) {
    // When the next row pair would overflow the buffer, the strip so far is drawn and a new one
    // starts with no joining index. Otherwise the row's first index is repeated, joining it to the
    // previous pair through degenerate triangles.
    if (n + 2 * cols + 2 > 1000) {
      draw();
      n = 0;
    } else if (n > 0) {
      indices[n++] = static_cast<uint16_t>((r + 1) * cols);
    }
    for (int k = 0; k < cols; ++k) {
      indices[n++] = static_cast<uint16_t>((r + 1) * cols + k);
      // Each column adds the lower row's index, then the upper row's: cols 3 and rows 3 give
      // 3,0,4,1,5,2, a repeat of 2, then 6,6,3,7,4,8,5, which is 14 indices drawn as 12 triangles.
      indices[n++] = static_cast<uint16_t>(r * cols + k);
    }
    if (r + 2 < rows) {
      // The last index is repeated, so the next row pair can follow without a visible triangle
      // between them.
      indices[n] = indices[n - 1];
      ++n;
    }
  }
  draw();
  return 0;
}

int PutVertexListByDevice(int flag3D, const DeviceGraph* graph, void* vertices, int count,
                          int primitiveType, int extraFlags, int vertexForm, int mirror) {
  DeviceOps* ops = GetDeviceOps();
  if (!ops) return -1;
  FlushVertexBatch();
  BeginDeviceScene();
  DeviceStateCache& cache = GetDeviceStateCache();
  // A blend texture left from another draw is dropped, and the blend marked dirty, before this
  // draw's state is set.
  if (cache.blendTexture || cache.forceResend) {
    FlushVertexBatch();
    cache.blendTexture = nullptr;
    cache.blendDirty = 1;
  }
  DeviceTexture* texture = nullptr;
  const uint8_t* imageFlags = nullptr;
  const GraphDrawPiece* first = nullptr;
  if (graph && graph->image) {
    // The core brings the graph's textures up to date first. Only the first piece's texture is
    // bound, so a graph cut into several textures draws with that one.
    GetDeviceCoreInputs().hooks.refreshGraphTextures(graph->image);
    if (graph->pieceCount > 0) {
      first = &graph->pieces[0];
      texture = first->texturePiece->texture;
    }
    imageFlags = graph->imageFlags;
    SetDeviceTexture(texture);
  } else if (cache.drawTexture) {
    SetDeviceTexture(nullptr);
  }
  int flags = extraFlags | (flag3D ? kDrawFog | kDraw3DDepth : 0);
  // Form 1 gets only address modes, with no Gouraud shading and no colour or alpha modulation;
  // other forms get all of them, and flag3D adds fog and depth.
  flags |= vertexForm == 1 ? kDrawAddressModes
                           : kDrawAddressModes | kDrawGouraud | kDrawColorModulate |
                                 kDrawAlphaModulate;
  PrepareDeviceDraw(imageFlags, texture, flags);
  // For form 1, the first piece's texture coordinates replace each vertex's u and v at bytes 20
  // and 24 of the 28-byte vertex: corner 0 gives the top-left coordinates and corner 3 the
  // bottom-right.
  if (vertexForm == 1 && first) {
    float left = first->corners[0][2], right = first->corners[3][2];
    const float top = first->corners[0][3], bottom = first->corners[3][3];
    // Mirroring swaps the left and right u, which flips the image horizontally.
    if (mirror) {
      const float t = left;
      left = right, right = t;
    }
    // The rectangle order: top-left, top-right, bottom-left, bottom-right,
    // bottom-left, top-right.
    const float us[6] = {left, right, left, right, left, right};
    const float vs[6] = {top, top, bottom, bottom, bottom, top};
    auto* bytes = static_cast<uint8_t*>(vertices);
    // Only whole groups of six are rewritten; vertices past count / 6 * 6 keep their own
    // coordinates.
    for (int group = 0; group < count / 6; ++group) {
      for (int i = 0; i < 6; ++i) {
        uint8_t* vertex = bytes + (group * 6 + i) * 28;
        memcpy(vertex + 20, &us[i], 4);
        memcpy(vertex + 24, &vs[i], 4);
      }
    }
  }
  constexpr uint32_t kFvf = 0x144;
  SendDeviceFvf(kFvf);
  const int primitives = CountPrimitives(primitiveType, count);
  // The draw is skipped, still returning 0, when CountPrimitives gives no primitive or the cache
  // suppresses drawing.
  if (primitives > 0 && !cache.suppressDraw)
    ops->DrawPrimitiveUP(primitiveType, primitives, vertices, 28);
  return 0;
}
