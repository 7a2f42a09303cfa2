// Two scenes drawn through the public drawing calls twice, by the software
// renderer and through the Direct3D device, and compared pixel by pixel:
// graphs plain, keyed, with alpha, in every blend mode, bright, mirrored,
// stretched, as quads, cut into several textures, boxes, lines, a blend
// graph, a clipped draw and text (plain, edged, vertical, anti-aliased,
// bright and blended); then rotated, free and blend-graph quads, thick lines
// at five angles and draws after the blend graph's removal. The frames are saved as
// artefacts. Then graphs of every layout without alpha, keyed by their
// transparent colour, in both renderers, and a field of parts of one sheet
// presented and read back from the display.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/device_services.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/draw_state.h"
#include "graphics/font_system.h"
#include "graphics/graph_creation.h"
#include "graphics/graph_handles.h"
#include "graphics/graph_textures.h"
#include "graphics/screen_settings.h"
#include "support/image_fixtures.h"
#include "support/library_session.h"
#include "support/device_pixels.h"
#include "support/pixel_formats.h"
#include "support/screen_capture.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A graph whose pixels come from fn(x, y) as 0xAARRGGBB.
template <typename Fn>
int MakeGraph(int width, int height, bool alpha, Fn fn) {
  PixelBuffer pixels(width, height, 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.Set(x, y, fn(x, y));
  return CreateGraphFromPixels(pixels, alpha ? A8R8G8B8Format() : X8R8G8B8Format());
}

// No two neighbours alike, so a shifted, mirrored or mis-scaled copy shows;
// every seventh pixel is the transparent black.
uint32_t Pattern(int x, int y) {
  if ((x * 3 + y * 5) % 7 == 0) return 0;
  return static_cast<uint32_t>(40 + (x * 37 + y * 11) % 200) << 16 |
         static_cast<uint32_t>(30 + (x * 5 + y * 53) % 220) << 8 |
         static_cast<uint32_t>(20 + ((x ^ y) * 9) % 230);
}

// A blend graph of two weights, far from the border so that the threshold
// sorts each pixel the same way in both renderers.
int MakeBlendGraph(int width, int height) {
  DrawStateRecord& state = GetDrawState();
  state.createBlendGraph = 1;
  const int graph = CreateEmptyGraph(width, height, 0);
  state.createBlendGraph = 0;
  GraphRecord* record = GetGraphRecord(graph);
  if (!record) return -1;
  SOFTIMG& image = record->original->image;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.pixels[y * image.body->pitch + x] = ((x / 4 + y / 4) % 2) ? 220 : 40;
  MarkGraphPixelsChanged(record->original);
  return graph;
}

// The largest channel difference allowed on a 32-bit and on a 16-bit screen.
struct Tolerance {
  int thirtyTwo;
  int sixteen;
};

struct Region {
  const char* name;
  IntRect rect;
  Tolerance tolerance;
  // How many edge pixels (next to another colour in the software frame)
  // may differ beyond the tolerance; interior pixels never may.
  int edgePixels = 0;
};

constexpr Tolerance kExact = {0, 0};

// Blended results may differ by the rounding of the two renderers: the
// software tables scale by 256ths and truncate, the device multiplies in
// floating point and rounds to the nearest 255th. On a 16-bit screen the
// software rules work on the stored 5-, 6- and 5-bit fields and truncate
// there, at most twice per pixel (a texel or term scaled by a table, then
// the weighted blend, the six-bit mix, the product shifted by 5 or 6, or
// the packed add that keeps only the OR of the two lowest bits), while the
// device blends the widened colours and rounds once: up to two steps of a
// 5-bit field, 17 of 255 once widened.
constexpr int FieldSteps(int n) { return (n * 255 + 30) / 31; }  // widened, rounded up
constexpr Tolerance kBlended = {3, FieldSteps(2)};
// The 16-bit packed subtract also keeps the destination's lowest red bit
// ((d OR 1) - (u AND 0x1E)): a third step.
constexpr Tolerance kSubtracted = {3, FieldSteps(3)};

const Region kRegions[] = {
    {"plain", {8, 8, 40, 40}, kExact},
    {"keyed", {48, 8, 80, 40}, kExact},
    {"alpha", {88, 8, 120, 40}, kBlended},
    {"mode 1 alpha", {128, 8, 160, 40}, kBlended},
    {"mode 2 add", {168, 8, 200, 40}, kBlended},
    {"mode 3 subtract", {208, 8, 240, 40}, kSubtracted},
    {"mode 4 multiply", {248, 8, 280, 40}, kBlended},
    {"bright", {8, 48, 40, 80}, kBlended},
    {"mirrored", {48, 48, 80, 80}, kExact},
    {"stretched 2x", {88, 48, 152, 112}, kExact},
    {"upright quad", {160, 48, 192, 80}, kExact},
    {"mirrored stretch", {200, 48, 232, 80}, kExact},
    {"split wide graph", {0, 120, 320, 160}, kExact},
    {"box", {8, 170, 40, 200}, kExact},
    {"blended box", {48, 170, 80, 200}, kBlended},
    {"outline", {88, 170, 120, 200}, kExact},
    {"lines", {128, 170, 180, 205}, kExact},
    // The software weight table tops out at 255 of 256, so a fully drawn
    // pixel of a blend graph keeps a trace of the destination.
    {"blend graph", {200, 170, 232, 202}, {1, kBlended.sixteen}},
    {"clipped", {240, 160, 290, 200}, kExact},
    // Text: glyph pixels are white with full or no alpha in the device's
    // cache, so at blend mode 0 the device writes the text colour itself.
    {"text", {0, 204, 150, 220}, kExact},
    {"edged text", {0, 220, 150, 238}, kExact},
    {"bright text", {160, 204, 240, 220}, kExact},
    {"blended text", {160, 220, 240, 238}, kBlended},
    {"vertical text", {282, 44, 320, 118}, kExact},
    {"subtracted text", {160, 84, 236, 100}, kSubtracted},
    {"vertical edged text", {240, 82, 280, 118}, kExact},
    // Grey glyphs: the software renderer gives a full pixel alpha 240
    // (16 x its 4-bit level), the device's 4-bit alpha gives 255 (17 x), so
    // a pixel may lie 15/255 of the way from text to background apart, plus
    // the blend rounding above.
    {"anti-aliased text", {240, 204, 320, 238},
     {15 * 195 / 255 + kBlended.thirtyTwo, 15 * 195 / 255 + kBlended.sixteen}},
};

struct SceneGraphs {
  int plain, alpha, wide, blend;
  int font, edgeFont, greyFont, verticalFont;
};

const char kSceneText[] = "Ａbc漢 xyz";

SceneGraphs MakeSceneGraphs() {
  SceneGraphs g;
  g.plain = MakeGraph(32, 32, false, Pattern);
  g.alpha = MakeGraph(32, 32, true, [](int x, int y) {
    return static_cast<uint32_t>((x * 8 + y * 3) & 0xFF) << 24 | (Pattern(x, y) | 0x101010);
  });
  g.wide = MakeGraph(kWidth, 40, false, [](int x, int y) { return Pattern(x, y) | 0x010101; });
  g.blend = MakeBlendGraph(32, 32);
  g.font = CreateFontToHandle(nullptr, 11, 1, 0, -1, -1, 0, -1, -1);
  g.edgeFont = CreateFontToHandle(nullptr, 11, 1, 1, -1, 1, 0, -1, -1);
  g.greyFont = CreateFontToHandle(nullptr, 12, 4, 2, -1, -1, 0, -1, -1);
  // Its first glyph takes the first cell, beside the cache's empty margin.
  g.verticalFont = CreateFontToHandle(nullptr, 11, 1, 0, -1, -1, 0, -1, -1);
  return g;
}

void DrawScene(const SceneGraphs& g) {
  const ColorCode background = ComposeColorCode(60, 90, 120);
  PaintFilledBox(0, 0, kWidth, kHeight, background);
  PutGraph(8, 8, g.plain, 0);
  PutGraph(48, 8, g.plain, 1);
  PutGraph(88, 8, g.alpha, 1);
  for (int mode = 1; mode <= 4; ++mode) {
    SetBlendModeAndParam(mode, 128);
    PutGraph(88 + 40 * mode, 8, g.plain, 0);
  }
  SetBlendModeAndParam(0, 0);
  SetBrightRGB(255, 128, 0);
  PutGraph(8, 48, g.plain, 0);
  SetBrightRGB(255, 255, 255);
  PutGraphMirrored(48, 48, g.plain, 1);
  PutGraphStretched(88, 48, 152, 112, g.plain, 0);
  PutGraphQuad(160, 48, 192, 48, 192, 80, 160, 80, g.plain, 0);
  PutGraphStretched(232, 48, 200, 80, g.plain, 0);
  PutGraph(0, 120, g.wide, 0);
  PaintFilledBox(8, 170, 40, 200, ComposeColorCode(220, 30, 40));
  SetBlendModeAndParam(1, 128);
  PaintFilledBox(48, 170, 80, 200, ComposeColorCode(250, 250, 10));
  SetBlendModeAndParam(0, 0);
  PaintBoxOutline(88, 170, 120, 200, ComposeColorCode(255, 255, 255));
  PaintLine(130, 175, 170, 175, ComposeColorCode(0, 255, 0), 1);
  PaintLine(175, 172, 175, 200, ComposeColorCode(255, 0, 255), 1);
  SetBlendGraph(g.blend, 128, 1);
  PutGraph(200, 170, g.plain, 0);
  SetBlendGraph(-1, 0, 0);
  SetDrawClipRect(250, 170, 280, 190);
  PutGraph(240, 165, g.plain, 0);
  SetDrawClipRect(0, 0, kWidth, kHeight);

  const ColorCode white = ComposeColorCode(255, 255, 255);
  DrawStringWithFont(4, 206, kSceneText, white, g.font, 0, 0);
  DrawStringWithFont(4, 222, kSceneText, ComposeColorCode(250, 230, 40), g.edgeFont,
                     ComposeColorCode(200, 0, 0), 0);
  SetBrightRGB(255, 128, 0);
  DrawStringWithFont(164, 206, "Bright", white, g.font, 0, 0);
  SetBrightRGB(255, 255, 255);
  SetBlendModeAndParam(1, 128);
  DrawStringWithFont(164, 222, "Blend", white, g.font, 0, 0);
  SetBlendModeAndParam(0, 0);
  DrawStringWithFont(284, 46, "漢字ab", white, g.verticalFont, 0, 1);
  DrawStringWithFont(242, 206, "Grey", white, g.greyFont, 0, 0);
  SetBlendModeAndParam(3, 200);
  DrawStringWithFont(164, 86, "Sub", ComposeColorCode(40, 200, 90), g.font, 0, 0);
  SetBlendModeAndParam(0, 0);
  DrawStringWithFont(244, 84, "漢a", ComposeColorCode(250, 230, 40), g.edgeFont,
                     ComposeColorCode(200, 0, 0), 1);
}

// The shapes: quads drawn as two triangles by the software renderer and by
// the device's batch, grid or strip, thick lines (the device draws them as
// a vertex list), and draws after the blend graph was removed.
//
// Both renderers take a whole corner as a pixel centre carrying the texel
// edge, but they cover a triangle by different rules: the software triangle
// covers, row by row, the pixels from its left edge's pixel to its right
// edge's pixel, both included (a textured one only where the texel lies
// inside the graph); the device covers the pixels whose centres lie inside
// the edges (top-left rule). A centre on an edge, or a texel coordinate
// worked out a little apart in fixed point and in floating point, may fall
// either way, so on turned and distorted shapes the renderers may disagree
// on a few pixels next to a colour change (a shape's border, a texel
// block's border), and an untextured thick line on the device lacks the
// software's half pixel beyond either side of each row. The numbers allowed
// are those measured with Wine's Direct3D on llvmpipe (11, 2, 10, 67 and 85;
// the free quad with upright sides lands exactly), with a little room, and
// each region prints what it found. A shape placed half a pixel off parts
// from the software picture along its borders: the quads' corners moved
// half a pixel right, left, down and up gave 109, 130, 132 and 101 edge
// pixels apart (turned), 86, 86, 245 and 168 (level top and bottom), 278,
// 286, 285 and 266 (blend graph), and the quad with upright sides 462, 16,
// 64 and 64 wrong pixels. A thick line moved sideways keeps its count (it
// parts on one side what it gains on the other), so the lines are compared
// by where their pixels lie as well (ExpectThickLinesInPlace).
const Region kShapeRegions[] = {
    {"rotated quad", {14, 14, 106, 106}, kExact, 15},
    {"free quad, level top and bottom", {112, 10, 218, 108}, kExact, 5},
    {"blend-graph quad", {226, 14, 314, 106}, kBlended, 14},
    {"thick lines", {8, 120, 112, 214}, kExact, 72},
    {"after the blend graph went", {120, 124, 236, 166}, kBlended},
    {"turned thick lines", {120, 168, 236, 238}, kExact, 90},
    {"free quad, upright sides", {240, 112, 316, 236}, kExact},
};

// The thick lines, each alone with the background in its rectangle, and
// its colour.
struct ThickLine {
  const char* name;
  int x1, y1, x2, y2, thickness;
  uint8_t red, green, blue;
  IntRect rect;
};

const ThickLine kThickLines[] = {
    {"level", 16, 130, 104, 130, 6, 240, 200, 30, {8, 124, 112, 137}},
    {"35 degrees", 20, 150, 100, 206, 5, 30, 200, 240, {8, 140, 112, 214}},
    {"30 degrees", 126, 178, 169, 203, 4, 250, 120, 160, {120, 170, 176, 208}},
    {"60 degrees", 200, 172, 218, 203, 4, 160, 250, 120, {190, 168, 236, 208}},
    {"17 degrees", 130, 212, 195, 232, 4, 120, 160, 250, {120, 208, 236, 238}},
};

// Texel blocks of one colour each: a turned or distorted texture keeps them
// apart, and only their borders fall on other texels.
uint32_t Blocks(int x, int y, int block) {
  static const uint32_t kColors[16] = {0xD03020, 0x20B040, 0x3050E0, 0xE0D040, 0x40C0C0, 0xA040A0,
                                       0xF08030, 0x208060, 0x8080F0, 0xC0C040, 0x602010, 0x10F0A0,
                                       0xF0A0C0, 0x4060A0, 0xA0E060, 0x703080};
  return kColors[(x / block + y / block * 4) % 16];
}

struct ShapeGraphs {
  int plain, blocks, stripes, columns, blend, removedBlend;
};

ShapeGraphs MakeShapeGraphs() {
  ShapeGraphs g;
  g.plain = MakeGraph(32, 32, false, [](int x, int y) { return Pattern(x, y) | 0x010101; });
  g.blocks = MakeGraph(32, 32, false, [](int x, int y) { return Blocks(x, y, 8); });
  g.stripes = MakeGraph(32, 32, false, [](int, int y) { return Blocks(0, y, 8); });
  g.columns = MakeGraph(32, 32, false, [](int x, int) { return Blocks(x, 0, 8); });
  g.blend = MakeBlendGraph(128, 128);
  g.removedBlend = MakeBlendGraph(32, 32);
  return g;
}

void DrawShapes(const ShapeGraphs& g) {
  PaintFilledBox(0, 0, kWidth, kHeight, ComposeColorCode(50, 70, 40));
  // A square of side 35 turned by 31 degrees, on whole-pixel corners (the
  // software renderer truncates them, the device would not).
  PutGraphQuad(54, 18, 84, 36, 66, 66, 36, 48, g.blocks, 0);
  // Two trapezoids. The device maps a free quad through its 8 x 8 grid, the
  // software renderer through two affine triangles; the two maps agree
  // along a pair of level or upright sides and part across them. So the
  // first, with level top and bottom and twice as wide at the bottom, has
  // stripes that change down it, and the second, with upright sides and
  // taller at the left, stripes that change across it: together they see a
  // mapping error either way.
  PutGraphQuad(140, 14, 190, 14, 214, 100, 116, 100, g.stripes, 0);
  PutGraphQuad(248, 118, 312, 134, 312, 196, 248, 228, g.columns, 0);
  // A parallelogram under a blend graph that covers it.
  SetBlendGraph(g.blend, 128, 1);
  PutGraphQuad(240, 20, 300, 36, 290, 100, 230, 84, g.blocks, 0);
  SetBlendGraph(-1, 0, 0);
  for (const ThickLine& line : kThickLines) {
    PaintLine(line.x1, line.y1, line.x2, line.y2, ComposeColorCode(line.red, line.green, line.blue),
              line.thickness);
  }
  // A blend graph removed while set: later draws go without it.
  SetBlendGraph(g.removedBlend, 128, 1);
  PutGraph(124, 128, g.plain, 0);
  RemoveGraph(g.removedBlend, 0);
  if (GetScreenSettings().hardwareOn) {
    EXPECT_EQ(GetDeviceStateCache().blendTexture, nullptr) << "the removed blend graph's texture";
  }
  PutGraph(164, 128, g.plain, 0);
  SetBlendModeAndParam(1, 160);
  PutGraph(200, 128, g.plain, 0);
  SetBlendModeAndParam(0, 0);
}

// Pixels of the colour in the rectangle.
int CountColor(const Frame& frame, const IntRect& rect, uint32_t color) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) count += frame[y * kWidth + x] == color;
  return count;
}

// The plain graph's black cells (every seventh) are its transparent colour:
// drawn without transparency they are black, keyed they show the background.
void ExpectTheKeyedRegionIsKeyed(const Frame& scene) {
  const uint32_t background = scene[2 * kWidth + 2];
  const int blackCells = CountColor(scene, {8, 8, 40, 40}, 0);
  EXPECT_GT(blackCells, 140);
  EXPECT_EQ(CountColor(scene, {8, 8, 40, 40}, background), 0);
  EXPECT_EQ(CountColor(scene, {48, 8, 80, 40}, 0), 0);
  EXPECT_EQ(CountColor(scene, {48, 8, 80, 40}, background), blackCells);
}

int ChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                           static_cast<int>((b >> shift) & 0xFF));
    if (d > most) most = d;
  }
  return most;
}

// A pixel with a neighbour of another colour.
bool IsEdge(const Frame& frame, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= kWidth || ny >= kHeight) continue;
      if (frame[ny * kWidth + nx] != frame[y * kWidth + x]) return true;
    }
  return false;
}

// Each region within its tolerance (and its edge allowance), and everywhere
// else (the background between the regions) both frames equal.
template <size_t N>
void ExpectAlike(const Frame& software, const Frame& hardware, const Region (&regions)[N],
                 int colorBits) {
  std::vector<bool> inside(kWidth * kHeight, false);
  for (const Region& region : regions) {
    const int tolerance =
        colorBits == 16 ? region.tolerance.sixteen : region.tolerance.thirtyTwo;
    int worst = 0, wrong = 0, edges = 0;
    for (int y = region.rect.top; y < region.rect.bottom; ++y)
      for (int x = region.rect.left; x < region.rect.right; ++x) {
        inside[y * kWidth + x] = true;
        const int d = ChannelDifference(software[y * kWidth + x], hardware[y * kWidth + x]);
        if (d > worst) worst = d;
        if (d <= tolerance) continue;
        if (region.edgePixels > 0 && IsEdge(software, x, y))
          ++edges;
        else
          ++wrong;
      }
    EXPECT_EQ(wrong, 0) << region.name << ": worst difference " << worst;
    EXPECT_LE(edges, region.edgePixels) << region.name;
    std::printf("%s: worst channel difference %d (allowed %d), %d edge pixels apart (allowed %d)\n",
                region.name, worst, tolerance, edges, region.edgePixels);
  }
  int wrong = 0;
  for (int i = 0; i < kWidth * kHeight; ++i)
    if (!inside[i] && software[i] != hardware[i]) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// Where a line's pixels lie: the mean of their positions, the pixels being
// those of its rectangle that differ from the background.
struct Centre {
  double x, y;
  int count;
};

Centre LineCentre(const Frame& frame, const IntRect& rect, uint32_t background) {
  Centre c = {0, 0, 0};
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      if (frame[y * kWidth + x] == background) continue;
      c.x += x, c.y += y, ++c.count;
    }
  if (c.count > 0) c.x /= c.count, c.y /= c.count;
  return c;
}

// Each thick line lies across its length where the software's does: the
// middle of its pixels, measured square to the line, is the software's. The
// device lacks the software's half pixel beyond either side of each row,
// which leaves that middle in place (the two differ by at most 0.04 pixel
// here), while a line moved half a pixel moves it by half a pixel times the
// sine of the angle between the move and the line. Along the line the two
// differ by their ends (the software draws a level line's last pixel, the
// device does not), so that is not compared. Moved half a pixel right,
// left, down and up, the turned lines' middles parted by 0.24 to 0.42, 0.26
// to 0.44, 0.28 to 0.52 and 0.23 to 0.45 pixel (the 17-degree line, nearly
// along a sideways move, by 0.14 and 0.15), and the level line's by 1 pixel
// moved down; a level line cannot show a move along itself, nor one up (its
// rows stay the same, as for any upright picture).
constexpr double kLineMiddleApart = 0.15;

void ExpectThickLinesInPlace(const Frame& software, const Frame& hardware) {
  const uint32_t background = software[118 * kWidth + 4];
  for (const ThickLine& line : kThickLines) {
    const Centre s = LineCentre(software, line.rect, background);
    const Centre h = LineCentre(hardware, line.rect, background);
    EXPECT_GT(s.count, 0) << line.name;
    EXPECT_GT(h.count, 0) << line.name;
    const double dx = line.x2 - line.x1, dy = line.y2 - line.y1;
    const double across = ((h.x - s.x) * -dy + (h.y - s.y) * dx) / std::sqrt(dx * dx + dy * dy);
    EXPECT_LE(std::abs(across), kLineMiddleApart)
        << line.name << " line: its pixels lie " << across
        << " pixel across the line from the software's";
    std::printf(
        "%s line: %d pixels in software, %d on the device, middle %.3f pixel apart across it\n",
        line.name, s.count, h.count, across);
  }
}

struct Frames {
  Frame scene;
  Frame shapes;
};

class DeviceSceneTest : public ::testing::Test {
 protected:
  void Start(bool hardware, int colorBits) {
    LibraryOptions options;
    options.title = UniqueWindowTitle("DeviceScene");
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.colorBits = colorBits;
    options.hardware = hardware;
    options.runWhileInactive = 1;
    session_ = std::make_unique<LibrarySession>(options);
    ASSERT_EQ(session_->result(), 0);
    ASSERT_EQ(GetScreenSettings().hardwareOn, hardware ? 1 : 0);
    // A window's device takes the desktop's depth, the software screen the
    // one asked for: both must be the same.
    ASSERT_EQ(GetScreenColorBits(), colorBits);
  }
  Frames DrawWith(bool hardware, int colorBits = 32) {
    Frames frames;
    Start(hardware, colorBits);
    if (HasFatalFailure()) return frames;
    const SceneGraphs graphs = MakeSceneGraphs();
    EXPECT_NE(graphs.blend, -1);
    if (hardware) {
      // The wide graph is cut into textures no wider than the screen.
      const GraphRecord* wide = GetGraphRecord(graphs.wide);
      EXPECT_GE(wide->drawPieceCount, 2);
      // Fonts keep their glyphs in a graph; one lost (as in a restore) is
      // made again by the next text call.
      for (int font : {graphs.font, graphs.edgeFont, graphs.greyFont}) {
        const FontRecord* record = GetFontRecord(font);
        EXPECT_TRUE(record && record->textureCache == 1 && record->cacheGraph != -1);
      }
      const FontRecord* record = GetFontRecord(graphs.font);
      if (record) {
        RemoveGraph(record->cacheGraph, 0);
        EXPECT_EQ(record->recreateGraph, 1);
      }
    }
    DrawScene(graphs);
    frames.scene = ReadDrawTarget(kWidth, kHeight);
    const ShapeGraphs shapes = MakeShapeGraphs();
    EXPECT_NE(shapes.blend, -1);
    EXPECT_NE(shapes.removedBlend, -1);
    DrawShapes(shapes);
    frames.shapes = ReadDrawTarget(kWidth, kHeight);
    session_.reset();
    return frames;
  }
  void TearDown() override {
    session_.reset();
    ResetDeviceCoreInputs();
  }
  std::unique_ptr<LibrarySession> session_;
};

TEST_F(DeviceSceneTest, TheDeviceDrawsTheScenesAsTheSoftwareRendererDoes) {
  const Frames software = DrawWith(false);
  ASSERT_FALSE(software.scene.empty());
  const Frames hardware = DrawWith(true);
  ASSERT_FALSE(hardware.scene.empty());
  WriteFrameArtifact("device_scene_software.png", software.scene, kWidth, kHeight);
  WriteFrameArtifact("device_scene_hardware.png", hardware.scene, kWidth, kHeight);
  WriteFrameArtifact("device_shapes_software.png", software.shapes, kWidth, kHeight);
  WriteFrameArtifact("device_shapes_hardware.png", hardware.shapes, kWidth, kHeight);
  // The text regions hold text, in the text colours, in both frames.
  for (const Frame* frame : {&software.scene, &hardware.scene}) {
    ExpectTheKeyedRegionIsKeyed(*frame);
    EXPECT_GT(CountColor(*frame, {0, 204, 150, 220}, 0xFFFFFF), 40);
    EXPECT_GT(CountColor(*frame, {0, 220, 150, 238}, 0xFAE628), 40);
    EXPECT_GT(CountColor(*frame, {0, 220, 150, 238}, 0xC80000), 40);
    EXPECT_GT(CountColor(*frame, {160, 204, 240, 220}, 0xFF8000), 20);
    EXPECT_GT(CountColor(*frame, {282, 44, 320, 118}, 0xFFFFFF), 40);
    EXPECT_GT(CountColor(*frame, {240, 82, 280, 118}, 0xFAE628), 20);
    EXPECT_GT(CountColor(*frame, {240, 82, 280, 118}, 0xC80000), 20);
  }
  ExpectAlike(software.scene, hardware.scene, kRegions, 32);
  ExpectAlike(software.shapes, hardware.shapes, kShapeRegions, 32);
  ExpectThickLinesInPlace(software.shapes, hardware.shapes);
}

// Graphs of every layout without alpha, each with a transparent colour of
// its own, drawn with their transparency and without it. Cell (x, y) of an
// image holds the transparent colour where (x * 3 + y * 5) % 7 is 0, and
// elsewhere one of a few colours that the layout holds exactly, among them
// neighbours of the transparent colour.
constexpr int kKeyedSide = 16;

bool IsKeyCell(int x, int y) { return (x * 3 + y * 5) % 7 == 0; }

struct KeyedCase {
  const char* name;
  uint32_t key;                 // 0x00RRGGBB, set before the graph is made
  std::vector<uint32_t> colors;  // the other cells' colours, 0x00RRGGBB
  int (*make)(const KeyedCase&);  // the graph of the cells CellColor gives
};

uint32_t CellColor(const KeyedCase& c, int x, int y) {
  return IsKeyCell(x, y) ? c.key : c.colors[(x + 2 * y) % c.colors.size()];
}

// A graph of the cells, each packed by pack into a pixel of the format.
template <typename Pack>
int GraphOfCells(const KeyedCase& c, const ColorFormat& format, Pack pack) {
  PixelBuffer pixels(kKeyedSide, kKeyedSide, format.bytesPerPixel);
  for (int y = 0; y < kKeyedSide; ++y)
    for (int x = 0; x < kKeyedSide; ++x) pixels.Set(x, y, pack(x, y, CellColor(c, x, y)));
  return CreateGraphFromPixels(pixels, format);
}

// An X8R8G8B8 image that leaves the unused byte 0, as images made by hand
// and by other programs do; a few transparent cells have it set.
int MakeXrgbZeroTop(const KeyedCase& c) {
  return GraphOfCells(c, X8R8G8B8Format(), [](int x, int y, uint32_t v) {
    return v | (IsKeyCell(x, y) && x < 4 ? 0xFF000000u : 0u);
  });
}

// The colours' channels cut to 5, 6 and 5 bits.
int MakeR5G6B5(const KeyedCase& c) {
  return GraphOfCells(c, R5G6B5Format(), [](int, int, uint32_t v) {
    return (v >> 8 & 0xF800) | (v >> 5 & 0x07E0) | (v >> 3 & 0x001F);
  });
}

int GraphFromFile(const Bytes& file) {
  return CreateGraphFromFileImage(file.data(), static_cast<int>(file.size()), nullptr, 0, 0, 0);
}

// A bottom-up BMP of 24 bits, or of 8 with the colours as its palette (the
// transparent colour at index 2, after two others).
Bytes BmpOf(const KeyedCase& c, int bits) {
  std::vector<uint32_t> palette;
  if (bits == 8) {
    palette = {c.colors[0], c.colors[1], c.key};
    for (size_t i = 2; i < c.colors.size(); ++i) palette.push_back(c.colors[i]);
  }
  std::vector<Bytes> rows;
  for (int y = kKeyedSide - 1; y >= 0; --y) {
    Bytes row;
    for (int x = 0; x < kKeyedSide; ++x) {
      const uint32_t v = CellColor(c, x, y);
      if (bits == 24) {
        row.insert(row.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                               static_cast<uint8_t>(v >> 16)});
      } else {
        size_t index = 0;
        while (palette[index] != v) ++index;
        row.push_back(static_cast<uint8_t>(index));
      }
    }
    rows.push_back(row);
  }
  Bmp bmp;
  bmp.width = bmp.height = kKeyedSide;
  bmp.bits = bits;
  bmp.palette = palette;
  bmp.colorsUsed = static_cast<uint32_t>(palette.size());
  bmp.data = PaddedRows(rows);
  return bmp.File();
}

int MakeBmp24(const KeyedCase& c) { return GraphFromFile(BmpOf(c, 24)); }
int MakeBmp8(const KeyedCase& c) { return GraphFromFile(BmpOf(c, 8)); }

const KeyedCase kKeyedCases[] = {
    {"X8R8G8B8, black", 0x000000, {0x010101, 0x000008, 0xC04020, 0x30A0F0}, MakeXrgbZeroTop},
    {"X8R8G8B8, teal", 0x007575, {0x007574, 0x017575, 0x000000, 0xE0E020}, MakeXrgbZeroTop},
    {"R5G6B5, black", 0x000000, {0x000008, 0x000400, 0xF8FCF8, 0x8040C0}, MakeR5G6B5},
    {"R5G6B5, magenta", 0xFF00FF, {0xF800F0, 0xF004F8, 0x000000, 0x20E060}, MakeR5G6B5},
    {"24-bit BMP, teal", 0x007575, {0x007574, 0x007475, 0x000000, 0xFFFFFF}, MakeBmp24},
    {"palette BMP, teal", 0x007575, {0x007574, 0x000000, 0x757500, 0xF0F0F0}, MakeBmp8},
};

// A cell as the screen shows it drawn without transparency. The graph
// holds its transparent colour's cells as its transparent value, which is
// the colour itself; other R5G6B5 cells widen with their low bits 0.
uint32_t Shown(const KeyedCase& c, int x, int y) {
  const uint32_t v = CellColor(c, x, y);
  if (c.make == MakeR5G6B5 && !IsKeyCell(x, y)) return v & 0xF8FCF8;
  return v;
}

TEST_F(DeviceSceneTest, KeyedGraphsOfEveryLayoutSkipExactlyTheirTransparentColour) {
  const uint32_t background = 0x3C5A78;
  for (const bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "device" : "software");
    Start(hardware, 32);
    if (HasFatalFailure()) return;
    PaintFilledBox(0, 0, kWidth, kHeight, ComposeColorCode(0x3C, 0x5A, 0x78));
    int column = 0;
    for (const KeyedCase& c : kKeyedCases) {
      SetGraphTransColor(c.key >> 16, c.key >> 8 & 0xFF, c.key & 0xFF);
      const int graph = c.make(c);
      ASSERT_NE(graph, -1) << c.name;
      const int x = 8 + 40 * column++;
      PutGraph(x, 8, graph, 1);
      PutGraph(x, 48, graph, 0);
    }
    const Frame frame = ReadDrawTarget(kWidth, kHeight);
    column = 0;
    for (const KeyedCase& c : kKeyedCases) {
      const int left = 8 + 40 * column++;
      int wrongKeyed = 0, wrongPlain = 0;
      for (int y = 0; y < kKeyedSide; ++y)
        for (int x = 0; x < kKeyedSide; ++x) {
          const uint32_t cell = Shown(c, x, y);
          const uint32_t keyedExpected = IsKeyCell(x, y) ? background : cell;
          wrongKeyed += frame[(8 + y) * kWidth + left + x] != keyedExpected;
          wrongPlain += frame[(48 + y) * kWidth + left + x] != cell;
        }
      EXPECT_EQ(wrongKeyed, 0) << c.name << ": pixels wrong drawn with transparency";
      EXPECT_EQ(wrongPlain, 0) << c.name << ": pixels wrong drawn without it";
    }
    WriteFrameArtifact(hardware ? "keyed_layouts_hardware.png" : "keyed_layouts_software.png",
                       frame, kWidth, kHeight);
    session_.reset();
  }
}

// A field as a map draws it: 21 x 15 parts of 16 x 16 from one 256 x 256
// sheet, half a part off the left edge, each part taken out of order. The
// frame is presented and the display read back where the window shows it.
// Each sheet pixel's red and green are its place, so a part taken from the
// wrong place or shifted by a pixel shows.
constexpr int kSheetSide = 256;
constexpr int kPartSide = 16;
constexpr int kFieldColumns = 21;
constexpr int kFieldRows = 15;

uint32_t SheetPixel(int x, int y) {
  return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 |
         static_cast<uint32_t>((x / kPartSide * 16 + y / kPartSide) & 0xFF);
}

int FieldPart(int column, int row) { return (row * kFieldColumns + column) * 7 % 256; }

// Pixel (x, y) of the field: the part drawn at column (x + 8) / 16.
uint32_t FieldPixel(int x, int y) {
  const int part = FieldPart((x + 8) / kPartSide, y / kPartSide);
  return SheetPixel(part % 16 * kPartSide + (x + 8) % kPartSide,
                    part / 16 * kPartSide + y % kPartSide);
}

TEST_F(DeviceSceneTest, AFieldOfPartsOfOneSheetReachesTheWindowAsTheSoftwareRendererShowsIt) {
  for (const bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "device" : "software");
    Start(hardware, 32);
    if (HasFatalFailure()) return;
    const int sheet = MakeGraph(kSheetSide, kSheetSide, false,
                                [](int x, int y) { return 0xFF000000u | SheetPixel(x, y); });
    ASSERT_NE(sheet, -1);
    ClearDrawTarget(nullptr);
    for (int row = 0; row < kFieldRows; ++row)
      for (int column = 0; column < kFieldColumns; ++column) {
        const int part = FieldPart(column, row);
        PutGraphPart(column * kPartSide - 8, row * kPartSide, part % 16 * kPartSide,
                     part / 16 * kPartSide, kPartSide, kPartSide, sheet, 0, 0);
      }
    // Away from where other test programs' windows appear, which could lie
    // over it on a busy machine: into the display's bottom-right corner.
    HWND window = GetMainWindow();
    RECT frame = {};
    ASSERT_TRUE(GetWindowRect(window, &frame));
    SetWindowPos(window, nullptr, GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left),
                 GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpMessages();
    ASSERT_EQ(PresentScreen(), 0);
    // The display is read where the window's client lies: the device's
    // frame is drawn straight onto the display, not into the window's own
    // picture that its device context reads. Either frame may reach the
    // display a moment after the present returns (the software one once the
    // messages have been passed on).
    POINT origin = {0, 0};
    ASSERT_TRUE(ClientToScreen(window, &origin));
    Frame shown;
    int wrong = 0;
    for (int attempt = 0; attempt < 250; ++attempt) {
      PumpMessages();
      HDC desktop = GetDC(nullptr);
      shown = CaptureDc(desktop, origin.x, origin.y, kWidth, kHeight);
      ReleaseDC(nullptr, desktop);
      wrong = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) wrong += shown[y * kWidth + x] != FieldPixel(x, y);
      if (wrong == 0) {
        std::printf("%s: the field shown after %d reads\n", hardware ? "device" : "software",
                    attempt + 1);
        break;
      }
      Sleep(20);
    }
    EXPECT_EQ(wrong, 0) << "window pixels unlike the field";
    WriteFrameArtifact(hardware ? "field_window_hardware.png" : "field_window_software.png",
                       shown, kWidth, kHeight);
    session_.reset();
  }
}

// Both renderers on a 16-bit screen. A window's device takes the desktop's
// depth, so this runs only where the display has 16-bit colour (the
// environment's display has 24; a script gives the test a display of its own).
TEST_F(DeviceSceneTest, TheDeviceDrawsTheScenesAsTheSoftwareRendererDoesOnASixteenBitScreen) {
  HDC screen = GetDC(nullptr);
  const int desktopBits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  if (desktopBits != 16) GTEST_SKIP() << "the desktop has " << desktopBits << "-bit colour";
  const Frames software = DrawWith(false, 16);
  ASSERT_FALSE(software.scene.empty());
  const Frames hardware = DrawWith(true, 16);
  ASSERT_FALSE(hardware.scene.empty());
  WriteFrameArtifact("device_scene_16bit_software.png", software.scene, kWidth, kHeight);
  WriteFrameArtifact("device_scene_16bit_hardware.png", hardware.scene, kWidth, kHeight);
  WriteFrameArtifact("device_shapes_16bit_software.png", software.shapes, kWidth, kHeight);
  WriteFrameArtifact("device_shapes_16bit_hardware.png", hardware.shapes, kWidth, kHeight);
  ExpectTheKeyedRegionIsKeyed(software.scene);
  ExpectTheKeyedRegionIsKeyed(hardware.scene);
  ExpectAlike(software.scene, hardware.scene, kRegions, 16);
  ExpectAlike(software.shapes, hardware.shapes, kShapeRegions, 16);
  ExpectThickLinesInPlace(software.shapes, hardware.shapes);
}

}  // namespace
