/*
 * Implements the public drawing calls for graphs, boxes, lines and vertex lists, sending each to
 * the Direct3D device path when hardware is on and otherwise, except for DrawVertexList, to the
 * software renderer. Graph calls pass GuardGraphCall and shape calls pass GuardShapeCall first;
 * both end the call when the draw area is empty and otherwise wait while the application is
 * inactive. Each primitive is then bracketed by MaskedDrawScope over the pixels it can reach.
 * Device draws go through DrawByDevice, which wraps them in destination inversions when blend mode
 * 3 has no native device operation. Several calls change the shared draw state and restore it
 * afterwards.
 */
#include <cmath>
#include <cstring>

#include "direct3d9/device_draw.h"
#include "direct3d9/device_services.h"
#include "direct3d9/primitive_draw.h"
#include "graphics/draw_state.h"
#include "graphics/draw_target.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/graph_handles.h"
#include "graphics/graph_movies.h"
#include "graphics/mask_screen.h"
#include "graphics/screen_images.h"
#include "graphics/screen_settings.h"
#include "software_renderer/blend_tables.h"
#include "software_renderer/draw_line.h"
#include "software_renderer/fill_rect.h"
#include "software_renderer/plain_blit.h"
#include "software_renderer/stretched_blit.h"
#include "software_renderer/triangle_draw.h"
#include "system/message_pump.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"

namespace {

bool HardwareOn() { return GetScreenSettings().hardwareOn != 0; }

// The guards every graph call runs before its back end. Returns the record,
// or null with *result set when the call ends here.
GraphRecord* GuardGraphCall(int graph, int* result) {
  *result = 0;
  // An empty draw area ends the call with result 0, so drawing outside the clip is not an error;
  // the checks below give -1 instead.
  if (GetDrawState().drawAreaEmpty) return nullptr;
  GraphRecord* record = GetGraphRecord(graph);
  // A record without an original image, or a blend graph smaller than this graph, makes the call
  // fail before anything is drawn.
  if (!record || !record->original || CheckBlendGraphCovers(record) != 0) {
    *result = -1;
    return nullptr;
  }
  WaitWhileInactive();
  // The movie frame is advanced only once the call will draw, so a movie graph always shows its
  // current frame.
  if (record->movie != -1) GraphMovies().updateFrame(record->movie);
  return record;
}

// The guards of the calls without a graph: false when nothing is drawn.
bool GuardShapeCall() {
  if (GetDrawState().drawAreaEmpty) return false;
  WaitWhileInactive();
  return true;
}

int TruncFloatToInt(float value) { return static_cast<int>(value); }

IntRect OrderedRect(int x1, int y1, int x2, int y2) {
  // Each corner pair is sorted independently, e.g. (10, 20, 5, 3) gives {5, 3, 10, 20}, so
  // reversed corners still give a well-formed rectangle.
  return {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

// The pixels that a device draw on float corners may reach: the device takes
// the corners as they are, so the fractions reach into the column and row
// past the truncated corners, which the mask and the subtract emulation must
// bracket too.
IntRect FloatCornerReach(const float* xs, const float* ys, int count) {
  float left = xs[0], top = ys[0], right = xs[0], bottom = ys[0];
  for (int i = 1; i < count; ++i) {
    left = std::fmin(left, xs[i]);
    top = std::fmin(top, ys[i]);
    right = std::fmax(right, xs[i]);
    bottom = std::fmax(bottom, ys[i]);
  }
  // Floor of the least and ceiling of the greatest coordinate, e.g. xs {1.5, 4.2} give left 1 and
  // right 5, so the fractional edge columns are included.
  return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
          static_cast<int>(std::ceil(right)), static_cast<int>(std::ceil(bottom))};
}

// Brackets one primitive with BeginMaskedDraw / EndMaskedDraw while the mask
// is in effect; the rectangle is the area the primitive may touch.
class MaskedDrawScope {
 public:
  // The mask state is read once here, so the end call matches the begin call even if the mask
  // changes during the draw.
  explicit MaskedDrawScope(const IntRect& rect)
      : active_(GetMaskState().inEffect != 0), rect_(rect) {
    if (active_) BeginMaskedDraw(rect_);
  }
  // Runs at scope exit, after the draw's return value has been computed, so every return path
  // closes the masked draw.
  ~MaskedDrawScope() {
    if (active_) EndMaskedDraw(rect_);
  }
  MaskedDrawScope(const MaskedDrawScope&) = delete;
  MaskedDrawScope& operator=(const MaskedDrawScope&) = delete;

 private:
  bool active_;
  IntRect rect_;
};

// A device without a reverse-subtract operation subtracts by inverting the
// destination, adding, and inverting again: 255 - ((255 - d) + s) = d - s.
bool NeedsSubtractEmulation() {
  return GetDrawState().blendMode == 3 && !GetDirect3DState().nativeBlendOp;
}

void InvertRectByDevice(const IntRect& rect) {
  DrawStateRecord& state = GetDrawState();
  // The caller's bright is saved because the white box needs bright 255, 255, 255 to cover every
  // channel.
  const uint32_t bright = state.drawBright;
  SetBrightRGB(255, 255, 255);
  SetBlendModeAndParam(3, 255);
  // Full white over the rectangle under mode 3 with param 255; the blend mode is left at 3/255
  // here, and DrawByDevice sets the mode it needs straight after.
  PaintFilledBoxByDevice(rect.left, rect.top, rect.right, rect.bottom,
                         ComposeColorCode(255, 255, 255));
  SetDrawBrightPacked(static_cast<int>(bright));
}

template <typename DeviceDraw>
int DrawByDevice(const IntRect& rect, DeviceDraw draw) {
  // Without emulation the draw runs once as given; otherwise the rect must cover every pixel the
  // draw may touch, or pixels outside it would be drawn without the inversions around them.
  if (!NeedsSubtractEmulation()) return draw();
  const int param = GetDrawState().blendParam;
  InvertRectByDevice(rect);
  // The middle draw runs under mode 5 with the caller's param; mode 3 and that param are restored
  // only after the second inversion.
  SetBlendModeAndParam(5, param);
  const int result = draw();
  InvertRectByDevice(rect);
  SetBlendModeAndParam(3, param);
  return result;
}

struct Corner {
  int x;
  int y;
};

// Two solid triangles (c1, c2, c4) and (c3, c4, c2) of a ring of corners;
// outlined when fill is 0.
void PaintQuadSoft(const Corner c[4], ColorCode color, int fill) {
  SOFTIMG* target = GetCurrentDrawSoftImg();
  if (fill) {
    // Triangles share the c2-c4 diagonal; the zero texture coordinates and null source mean the
    // colour alone is drawn.
    const TriangleVertex first[3] = {{c[0].x, c[0].y, 0, 0}, {c[1].x, c[1].y, 0, 0},
                                     {c[3].x, c[3].y, 0, 0}};
    const TriangleVertex second[3] = {{c[2].x, c[2].y, 0, 0}, {c[3].x, c[3].y, 0, 0},
                                      {c[1].x, c[1].y, 0, 0}};
    DrawTriangleOnSoftImg(target, nullptr, first, 0, GetBlendGraphSoftImg(), color);
    DrawTriangleOnSoftImg(target, nullptr, second, 0, GetBlendGraphSoftImg(), color);
    return;
  }
  const int param = GetDrawState().blendParam;
  LineRecord lines[4];
  for (int i = 0; i < 4; ++i) {
    const Corner& from = c[i];
    // The fourth line wraps from c4 back to c1 to close the ring.
    const Corner& to = c[(i + 1) % 4];
    lines[i] = {from.x, from.y, to.x, to.y, static_cast<int32_t>(color), param};
  }
  DrawLinesOnSoftImg(target, lines, 4);
}

// The 20-byte vertex of DrawVertexList.
struct ListVertex {
  float x, y;
  uint8_t blue, green, red, alpha;
  float u, v;
};
static_assert(sizeof(ListVertex) == 20, "DrawVertexList reads 20-byte vertices");
constexpr int kTriangleStrip = 5;

int PaintThickLine(ColorCode color, int x1, int y1, int x2, int y2, int thickness) {
  const float dx = static_cast<float>(x2 - x1);
  const float dy = static_cast<float>(y2 - y1);
  const float length = std::sqrt(dx * dx + dy * dy);
  // A line of no length has no direction to widen.
  if (length == 0.0f) return 0;
  // Each corner is offset by half the thickness perpendicular to the line. E.g. (0,0)-(10,0) with
  // thickness 4: scale 0.2, ox 0, oy -2, giving ring (0,-2), (10,-2), (10,2), (0,2).
  const float scale = static_cast<float>(thickness) * 0.5f / length;
  const float ox = dy * scale;
  const float oy = -dx * scale;
  const Corner ring[4] = {
      {TruncFloatToInt(static_cast<float>(x1) + ox), TruncFloatToInt(static_cast<float>(y1) + oy)},
      {TruncFloatToInt(static_cast<float>(x2) + ox), TruncFloatToInt(static_cast<float>(y2) + oy)},
      {TruncFloatToInt(static_cast<float>(x2) - ox), TruncFloatToInt(static_cast<float>(y2) - oy)},
      {TruncFloatToInt(static_cast<float>(x1) - ox), TruncFloatToInt(static_cast<float>(y1) - oy)},
  };
  if (HardwareOn()) {
    // One triangle strip through the ring's corners 1, 2, 4, 3: the
    // truncated corners that the software triangles take, each a pixel
    // centre placed as the device places a free quad's, so that both draw
    // the line in one place.
    int r = 0, g = 0, b = 0;
    SplitColorCode(color, &r, &g, &b);
    // Reordered so the strip's triangles are (c1, c2, c4) and (c2, c4, c3), the same pair
    // PaintQuadSoft fills; with the example above the strip is (0,-2), (10,-2), (0,2), (10,2).
    const Corner strip[4] = {ring[0], ring[1], ring[3], ring[2]};
    ListVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
      const QuadCorner at =
          PlaceQuadCorner(static_cast<float>(strip[i].x), static_cast<float>(strip[i].y));
      // Colour bytes are stored in blue, green, red, alpha order, and alpha is fully opaque; the
      // draw state's blend and bright are applied later by DrawVertexList.
      vertices[i] = {at.x, at.y,
                     static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                     255, 0.0f, 0.0f};
    }
    return DrawVertexList(vertices, 4, kTriangleStrip, -5, 0, 0);
  }
  PaintQuadSoft(ring, color, 1);
  return 0;
}

}  // namespace

int PutGraph(int x, int y, int graph, int transFlag) {
  // Checked before the guards, so an uninitialised system returns -1 even when the draw area is
  // empty.
  if (!GetSystemState().run.initialised) return -1;
  int result = 0;
  GraphRecord* record = GuardGraphCall(graph, &result);
  if (!record) return result;
  const IntRect rect = {x, y, x + record->width, y + record->height};
  // The mask covers the graph's unscaled rectangle at (x, y) for both the device and the software
  // path.
  MaskedDrawScope mask(rect);
  if (record->original->hardwareImage) {
    return DrawByDevice(rect, [&] {
      return PutGraphByDevice(DeviceGraphOf(*record), x, y, static_cast<float>(x), static_cast<float>(y),
                              transFlag, 1);
    });
  }
  DrawImageOnSoftImg(GetCurrentDrawSoftImg(), &record->view, x, y, transFlag,
                     GetBlendGraphSoftImg());
  return 0;
}

namespace {

// The stretched draw of both public forms: the software renderer takes the
// integer corners; the device takes the float ones as well, and the second
// flag says whether they are whole.
int PutGraphStretchedCorners(int x1, int y1, int x2, int y2, float fx1, float fy1, float fx2,
                             float fy2, int graph, int transFlag, int wholeCorners) {
  int result = 0;
  GraphRecord* record = GuardGraphCall(graph, &result);
  if (!record) return result;
  const IntRect rect = OrderedRect(x1, y1, x2, y2);
  if (record->original->hardwareImage) {
    const float xs[2] = {fx1, fx2}, ys[2] = {fy1, fy2};
    // The device path uses the float corners, so its mask and inversion rect come from their floor
    // and ceiling rather than from the truncated integers.
    const IntRect reach = FloatCornerReach(xs, ys, 2);
    MaskedDrawScope mask(reach);
    return DrawByDevice(reach, [&] {
      return PutGraphStretchedByDevice(x1, y1, x2, y2, fx1, fy1, fx2, fy2, DeviceGraphOf(*record),
                                       transFlag, wholeCorners);
    });
  }
  MaskedDrawScope mask(rect);
  // The software renderer takes the corners unordered, so reversed corners flip the image; only
  // the mask rect is ordered.
  const IntRect corners = {x1, y1, x2, y2};
  DrawStretchedImageOnSoftImg(GetCurrentDrawSoftImg(), &record->view, &corners, transFlag,
                              GetBlendGraphSoftImg());
  return 0;
}

}  // namespace

int PutGraphStretched(int x1, int y1, int x2, int y2, int graph, int transFlag) {
  return PutGraphStretchedCorners(x1, y1, x2, y2, static_cast<float>(x1), static_cast<float>(y1),
                                  static_cast<float>(x2), static_cast<float>(y2), graph,
                                  transFlag, 1);
}

int PutGraphStretchedFloat(float x1, float y1, float x2, float y2, int graph, int transFlag) {
  // Fractions are truncated toward zero for the software path, e.g. -0.5 becomes 0 and 2.9 becomes
  // 2, while the device still gets the exact floats.
  return PutGraphStretchedCorners(TruncFloatToInt(x1), TruncFloatToInt(y1), TruncFloatToInt(x2),
                                  TruncFloatToInt(y2), x1, y1, x2, y2, graph, transFlag, 0);
}

int PutGraphMirrored(int x, int y, int graph, int transFlag) {
  const GraphRecord* record = GetGraphRecord(graph);
  // Without a record the result follows GuardGraphCall: 0 when the draw area is empty, otherwise
  // -1.
  if (!record) return GetDrawState().drawAreaEmpty ? 0 : -1;
  // Swapping the x corners makes the stretched draw flip the graph horizontally at its own size.
  return PutGraphStretched(x + record->width, y, x, y + record->height, graph, transFlag);
}

int PutGraphPart(int destX, int destY, int srcX, int srcY, int width, int height, int graph,
                 int transFlag, int mirrorFlag) {
  DrawStateRecord& state = GetDrawState();
  const IntRect saved = state.drawArea;
  IntRect narrowed = {destX, destY, destX + width, destY + height};
  // The draw area is narrowed to the destination rectangle within the current one, so drawing the
  // whole graph shows only the requested part.
  ClipRectToBounds(&narrowed, &saved);
  StoreDrawArea(narrowed);
  int result = 0;
  if (mirrorFlag == 0) {
    // Offsetting by the source position puts source pixel (srcX, srcY) at (destX, destY).
    result = PutGraph(destX - srcX, destY - srcY, graph, transFlag);
  } else if (const GraphRecord* record = GetGraphRecord(graph)) {
    // For the mirrored graph, source column c lands at x + width - 1 - c. E.g. graph width 100,
    // srcX 10, part width 20, destX 50: x = -20, so columns 29..10 fill 50..69.
    result = PutGraphMirrored(destX + srcX + width - record->width, destY - srcY, graph,
                              transFlag);
  } else {
    result = -1;
  }
  // The caller's draw area is restored on every path, including failure.
  StoreDrawArea(saved);
  return result;
}

int PutGraphPartStretchedFloat(float x1, float y1, float x2, float y2, int srcX, int srcY,
                               int width, int height, int graph, int transFlag) {
  const int part = CreateDerivedGraph(srcX, srcY, width, height, graph);
  // A failed part creation still returns 0, and the stretched draw's result is not passed on
  // either.
  if (part == -1) return 0;
  PutGraphStretchedFloat(x1, y1, x2, y2, part, transFlag);
  // The temporary derived graph is removed right after its single draw.
  RemoveGraph(part, 0);
  return 0;
}

int PutGraphQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 int graph, int transFlag) {
  int result = 0;
  GraphRecord* record = GuardGraphCall(graph, &result);
  if (!record) return result;
  if (record->original->hardwareImage) {
    const float xs[4] = {x1, x2, x3, x4}, ys[4] = {y1, y2, y3, y4};
    const IntRect reach = FloatCornerReach(xs, ys, 4);
    MaskedDrawScope mask(reach);
    // The public corners run clockwise; the device takes them row by row.
    return DrawByDevice(reach, [&] {
      // Corners 3 and 4 are swapped to turn the clockwise ring into the device's row order.
      return PutGraphQuadFloatByDevice(x1, y1, x2, y2, x4, y4, x3, y3, DeviceGraphOf(*record),
                                       transFlag);
    });
  }
  const int xs[4] = {TruncFloatToInt(x1), TruncFloatToInt(x2), TruncFloatToInt(x3),
                     TruncFloatToInt(x4)};
  const int ys[4] = {TruncFloatToInt(y1), TruncFloatToInt(y2), TruncFloatToInt(y3),
                     TruncFloatToInt(y4)};
  // The integer bounding box of the truncated corners is the mask area for the software triangles.
  IntRect bounds = {xs[0], ys[0], xs[0], ys[0]};
  for (int i = 1; i < 4; ++i) {
    if (xs[i] < bounds.left) bounds.left = xs[i];
    if (xs[i] > bounds.right) bounds.right = xs[i];
    if (ys[i] < bounds.top) bounds.top = ys[i];
    if (ys[i] > bounds.bottom) bounds.bottom = ys[i];
  }
  MaskedDrawScope mask(bounds);
  // Corners run clockwise from the source's top-left; the triangles take
  // them as top-left, top-right, bottom-left, bottom-right.
  const int w = record->width;
  const int h = record->height;
  const TriangleVertex topLeft = {TruncFloatToInt(x1), TruncFloatToInt(y1), 0, 0};
  const TriangleVertex topRight = {TruncFloatToInt(x2), TruncFloatToInt(y2), w, 0};
  const TriangleVertex bottomRight = {TruncFloatToInt(x3), TruncFloatToInt(y3), w, h};
  const TriangleVertex bottomLeft = {TruncFloatToInt(x4), TruncFloatToInt(y4), 0, h};
  const TriangleVertex first[3] = {topLeft, topRight, bottomLeft};
  // The triangles share the top-right to bottom-left diagonal, and texture coordinates are in
  // source pixels, w and h being the graph's size.
  const TriangleVertex second[3] = {topRight, bottomLeft, bottomRight};
  SOFTIMG* target = GetCurrentDrawSoftImg();
  DrawTriangleOnSoftImg(target, &record->view, first, transFlag, GetBlendGraphSoftImg(), 0);
  DrawTriangleOnSoftImg(target, &record->view, second, transFlag, GetBlendGraphSoftImg(), 0);
  return 0;
}

int PaintFilledBox(int x1, int y1, int x2, int y2, ColorCode color) {
  if (!GuardShapeCall()) return 0;
  // The box is used as given, with no ordering of corners, unlike PaintLine's rect.
  const IntRect rect = {x1, y1, x2, y2};
  MaskedDrawScope mask(rect);
  if (HardwareOn()) {
    return DrawByDevice(rect, [&] { return PaintFilledBoxByDevice(x1, y1, x2, y2, color); });
  }
  FillRectOnSoftImg(GetCurrentDrawSoftImg(), &rect, color);
  return 0;
}

int PaintBoxOutline(int x1, int y1, int x2, int y2, ColorCode color) {
  if (!GuardShapeCall()) return 0;
  const IntRect rect = {x1, y1, x2, y2};
  MaskedDrawScope mask(rect);
  if (HardwareOn()) {
    return DrawByDevice(rect, [&] { return PaintBoxOutlineByDevice(x1, y1, x2, y2, color); });
  }
  // A line leaves out its end pixel, so every outline pixel is drawn once.
  const int param = GetDrawState().blendParam;
  const auto c = static_cast<int32_t>(color);
  // With box (0,0,4,3) the lines run (0,0)-(3,0), (3,0)-(3,2), (3,2)-(0,2), (0,2)-(0,0): the right
  // and bottom edges lie at x2-1 and y2-1.
  const LineRecord lines[4] = {
      {x1, y1, x2 - 1, y1, c, param},
      {x2 - 1, y1, x2 - 1, y2 - 1, c, param},
      {x2 - 1, y2 - 1, x1, y2 - 1, c, param},
      {x1, y2 - 1, x1, y1, c, param},
  };
  DrawLinesOnSoftImg(GetCurrentDrawSoftImg(), lines, 4);
  return 0;
}

int PaintBox(int x1, int y1, int x2, int y2, ColorCode color, int fillFlag) {
  return fillFlag ? PaintFilledBox(x1, y1, x2, y2, color)
                  : PaintBoxOutline(x1, y1, x2, y2, color);
}

int PaintLine(int x1, int y1, int x2, int y2, ColorCode color, int thickness) {
  if (!GuardShapeCall()) return 0;
  IntRect rect = OrderedRect(x1, y1, x2, y2);
  // Widened by one so the rect includes the end pixel; e.g. (0,0)-(10,0) gives {0, 0, 11, 1}.
  rect.right += 1;
  rect.bottom += 1;
  if (thickness > 1) {
    // A thick line reaches half its thickness beyond the end points.
    const int reach = thickness / 2 + 1;
    // With thickness 4 the reach is 3, so {0, 0, 11, 1} becomes {-3, -3, 14, 4}.
    rect = {rect.left - reach, rect.top - reach, rect.right + reach, rect.bottom + reach};
  }
  MaskedDrawScope mask(rect);
  if (HardwareOn()) {
    return DrawByDevice(rect, [&] {
      // Inside DrawByDevice, so a thick line drawn by the device also gets the subtract emulation
      // over the widened rect.
      return thickness > 1 ? PaintThickLine(color, x1, y1, x2, y2, thickness)
                           : PaintLineByDevice(x1, y1, x2, y2, color);
    });
  }
  // The software thick line is filled by PaintQuadSoft without DrawByDevice, since no emulation is
  // needed there.
  if (thickness > 1) return PaintThickLine(color, x1, y1, x2, y2, thickness);
  DrawLineOnSoftImg(GetCurrentDrawSoftImg(), x1, y1, x2, y2, color);
  return 0;
}

int ClearDrawTarget(const IntRect* region) {
  // A region with a negative left or top is treated as absent, which clears the whole target.
  if (region && (region->left < 0 || region->top < 0)) region = nullptr;
  if (HardwareOn()) {
    // The device draws into the mask's own texture while the mask is in
    // effect; a clear is for the target itself, as in software.
    const bool masked = GetMaskState().inEffect != 0;
    // The requested mask setting is read before disabling it, so the caller's choice comes back
    // after the clear.
    const int requested = QueryMaskScreenEnabled();
    if (masked) EnableMaskScreen(0);
    const int result = ClearDeviceDrawTarget(region);
    if (masked) EnableMaskScreen(requested);
    return result;
  }
  SOFTIMG* image = GetPrimaryScreenSoftImg();
  // A graph target clears its own view; otherwise the primary screen image is filled.
  if (GraphRecord* target = GetGraphRecord(GetDrawTarget())) image = &target->view;
  FillSoftImgRaw(image, region, BackgroundColorValue(image));
  return 0;
}

int DrawVertexList(const void* vertices, int count, int primitiveType, int graph, int transFlag,
                   int remapFlag) {
  WaitWhileInactive();
  GraphRecord* record = GetGraphRecord(graph);
  // The movie frame advances even when hardware is off and nothing is drawn.
  if (record && record->movie != -1) GraphMovies().updateFrame(record->movie);
  // Vertex lists are drawn only by the device; without hardware the call returns 0 and draws
  // nothing.
  if (!HardwareOn()) return 0;
  if (!vertices || count <= 0) return -1;
  const DrawStateRecord& state = GetDrawState();
  const uint32_t bright = state.drawBright;
  // Colour is scaled only when the bright is not full white, and alpha only when blending is on
  // with a param below 255.
  const bool scaleColor = (bright & 0xFFFFFF) != 0xFFFFFF;
  const bool scaleAlpha = state.blendMode != 0 && state.blendParam < 255;
  const GraphDrawPiece* piece =
      remapFlag && record && record->drawPieceCount == 1 ? &record->drawPieces[0] : nullptr;
  // Each 20-byte input vertex becomes 28 bytes: x, y, z from drawDepth2D, rhw 1, packed ARGB
  // colour, u, v.
  auto* converted = static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(count) * 28));
  if (!converted) return -1;
  const auto* in = static_cast<const ListVertex*>(vertices);
  const float rhw = 1.0f;
  for (int i = 0; i < count; ++i) {
    ListVertex v = in[i];
    if (scaleColor) {
      // Each channel goes through BlendScaleTable, indexed by the matching bright byte and the
      // vertex byte.
      v.red = static_cast<uint8_t>(BlendScaleTable[(bright >> 16) & 0xFF][v.red]);
      v.green = static_cast<uint8_t>(BlendScaleTable[(bright >> 8) & 0xFF][v.green]);
      v.blue = static_cast<uint8_t>(BlendScaleTable[bright & 0xFF][v.blue]);
    }
    if (scaleAlpha) v.alpha = static_cast<uint8_t>(BlendScaleTable[state.blendParam][v.alpha]);
    if (piece) {
      // The graph's part of its texture.
      const float(*c)[4] = piece->corners;
      // Maps u and v from 0..1 onto the piece's texture span, from corner 0 to corner 3; e.g. a
      // span 0.25..0.75 maps 0.5 to 0.5 and 1 to 0.75.
      v.u = c[0][2] + v.u * (c[3][2] - c[0][2]);
      v.v = c[0][3] + v.v * (c[3][3] - c[0][3]);
    }
    // Colour is packed as alpha, red, green, blue from the high byte down.
    const uint32_t color = static_cast<uint32_t>(v.alpha) << 24 |
                           static_cast<uint32_t>(v.red) << 16 |
                           static_cast<uint32_t>(v.green) << 8 | v.blue;
    uint8_t* out = converted + i * 28;
    memcpy(out, &v.x, 4);
    memcpy(out + 4, &v.y, 4);
    memcpy(out + 8, &state.drawDepth2D, 4);
    memcpy(out + 12, &rhw, 4);
    memcpy(out + 16, &color, 4);
    memcpy(out + 20, &v.u, 4);
    memcpy(out + 24, &v.v, 4);
  }
  // A null graph record draws the list untextured, by passing no graph view to the device.
  const DeviceGraph view = record ? DeviceGraphOf(*record) : DeviceGraph{};
  const int result = PutVertexListByDevice(0, record ? &view : nullptr, converted, count,
                                           primitiveType, transFlag ? 1 : 0, 0, 0);
  FreeTrackedMemory(converted);
  return result;
}
