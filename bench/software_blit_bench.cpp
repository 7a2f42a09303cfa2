// Destination pixels per second of the plain blit's loop classes, each beside
// a memcpy of the same rows timed in the same runs (medians of several).
// Each line names its source: the share of keyed texels (the transparent
// colour or index), and for alpha sources the shares of alpha 0, of alpha 1 to
// 254 and of alpha 255, all placed at random.
// Arguments: "graph" measures only the members with a blend graph, "targets"
// only the lines of the closing figures.
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>

#include "bench_timing.h"
#include "software_renderer/alpha_copy_avx2.h"
#include "software_renderer/blend_tables.h"
#include "software_renderer/plain_blit.h"
#include "software_renderer/soft_draw_settings.h"

namespace {

struct Size {
  int w, h;
};

enum Kind { kDirect, kPalettised, kAlpha };

// A source and the transparency flag it is drawn with.
struct SourceCase {
  Kind kind;
  int keyed;        // percent of texels that are the transparent colour, or have alpha 0
  int translucent;  // percent with alpha 1 to 254 (alpha sources)
  int transFlag;
};

std::string Describe(const SourceCase& s) {
  char text[64];
  if (s.kind == kAlpha) {
    std::snprintf(text, sizeof text, "alpha 0/mid/255 %d/%d/%d%%", s.keyed, s.translucent,
                  100 - s.keyed - s.translucent);
  } else {
    std::snprintf(text, sizeof text, "%s, %d%% keyed", s.kind == kDirect ? "direct" : "palette", s.keyed);
  }
  return text;
}

uint32_t state = 12345;
uint32_t NextRandom() {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

void FillSource(SOFTIMG* img, int colorType, const SourceCase& s) {
  const SoftImgBody* b = img->body;
  const int bpp = SoftImgBytesPerPixel(colorType, s.kind == kPalettised, s.kind == kAlpha);
  const int alphaShift = colorType == 1 ? 24 : 16;
  const uint32_t colourMask = colorType == 1 ? 0x00FFFFFF : 0xFFFF;
  for (int y = 0; y < img->height; ++y) {
    for (int x = 0; x < img->width; ++x) {
      uint32_t v = NextRandom() | (NextRandom() << 24);
      const int pick = static_cast<int>(NextRandom() % 100);
      const bool keyed = pick < s.keyed;
      if (s.kind == kPalettised) {
        v = keyed ? 0 : 1 + v % 255;
      } else if (s.kind == kAlpha) {
        const uint32_t alpha = keyed ? 0 : pick < s.keyed + s.translucent ? 1 + NextRandom() % 254 : 255;
        v = (v & colourMask) | alpha << alphaShift;
      } else if (keyed) {
        v = 0;
      } else if ((v & colourMask) == 0) {
        v = 1;
      }
      std::memcpy(img->pixels + y * b->pitch + x * bpp, &v, static_cast<size_t>(bpp));
    }
  }
  if (s.kind == kPalettised) {
    for (int i = 0; i < 1024; ++i) b->paletteBlock[i] = static_cast<uint8_t>(NextRandom());
  }
}

struct LoopClass {
  int mode, param;
  bool bright;
  const char* paramCase;
};

// One line: what it draws, as the closing figures pick lines.
struct Line {
  Size size;
  int colorType;
  const SourceCase& source;
  const LoopClass& loop;
  bool graph;
};

// A closing figure: the share of memcpy of the line that matches.
struct Target {
  const char* what;
  int percent;  // the figure aimed at, 0 for none
  std::function<bool(const Line&)> matches;
  double share = 0;
};

// Draws src over dest under the line's settings, prints the line and hands
// its share of memcpy to the targets that it matches.
void MeasureLine(SOFTIMG* dest, SOFTIMG* src, MemcpyRows& memcpyRows, const Line& line,
                 SOFTIMG* graph, std::span<Target> targets) {
  const int w = dest->width;
  const int h = dest->height;
  const LoopClass& c = line.loop;
  GetSoftDrawSettings() = SoftDrawSettings{{0, 0, w, h}, c.mode, c.param, c.bright ? 0xC0E0F0u : 0xFFFFFFu, 0};
  const int transFlag = line.source.transFlag;
  const Figures f = MeasureAgainstMemcpy(memcpyRows, static_cast<double>(w) * h,
                                         [&] { DrawImageOnSoftImg(dest, src, 0, 0, transFlag, graph); });
  std::printf("%4dx%-4d %-5d %-28s %-4d %-5s %-6s %-5s %10.1f %7.1f%%%s\n", w, h,
              line.colorType == 1 ? 32 : 16, Describe(line.source).c_str(), c.mode, c.paramCase,
              c.bright ? "on" : "off", transFlag ? "on" : "off", f.pixelsPerSecond / 1e6,
              100 * f.ofMemcpy, graph ? "  graph" : "");
  for (Target& t : targets) {
    if (t.matches(line)) t.share = f.ofMemcpy;
  }
}

bool Wanted(const Line& line, std::span<Target> targets, bool targetsOnly) {
  if (!targetsOnly) return true;
  for (Target& t : targets) {
    if (t.matches(line)) return true;
  }
  return false;
}

// Measures every loop class at one size, for both depths and every source
// case (with graph when not null).
void MeasureSize(Size size, std::span<const LoopClass> classes, std::span<const SourceCase> sources,
                 SOFTIMG* graph, std::span<Target> targets, bool targetsOnly) {
  for (int colorType : {1, 0}) {
    SOFTIMG dest{};
    CreateSoftImg(&dest, size.w, size.h, -1, 0, colorType, 0, 0, 0, nullptr);
    MemcpyRows memcpyRows(&dest, colorType == 1 ? 4 : 2);
    for (const SourceCase& s : sources) {
      SOFTIMG src{};
      bool made = false;
      for (const LoopClass& c : classes) {
        const Line line{size, colorType, s, c, graph != nullptr};
        if (!Wanted(line, targets, targetsOnly)) continue;
        if (!made) {
          CreateSoftImg(&src, size.w, size.h, -1, 0, colorType, s.kind == kPalettised, s.kind == kAlpha, 0, nullptr);
          FillSource(&src, colorType, s);
          made = true;
        }
        MeasureLine(&dest, &src, memcpyRows, line, graph, targets);
      }
      if (made) ReleaseSoftImg(&src);
    }
    ReleaseSoftImg(&dest);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool graphOnly = argc > 1 && std::strcmp(argv[1], "graph") == 0;
  const bool targetsOnly = argc > 1 && std::strcmp(argv[1], "targets") == 0;
  InitSoftImgBlendTables();
  MakeBlendGraphWeightTable(128, 64);
  const Size sizes[] = {{32, 32}, {320, 240}, {1024, 768}};
  const LoopClass classes[] = {
      {0, 0, false, "-"},       {0, 0, true, "-"},        {1, 100, false, "p"},
      {1, 100, true, "p"},      {1, 128, false, "half"},  {2, 100, false, "p"},
      {2, 255, false, "full"},  {2, 100, true, "p"},      {3, 100, false, "p"},
      {3, 255, false, "full"},  {4, 0, false, "-"},       {10, 100, false, "p"},
      {11, 100, false, "p"},
  };
  const SourceCase sources[] = {
      {kDirect, 0, 0, 0},      {kDirect, 0, 0, 1},      {kDirect, 50, 0, 1},
      {kPalettised, 0, 0, 0},  {kPalettised, 0, 0, 1},  {kPalettised, 50, 0, 1},
      {kAlpha, 0, 0, 0},       {kAlpha, 0, 0, 1},       {kAlpha, 50, 0, 1},
      // A translucent sprite: a third of its texels between 1 and 254.
      {kAlpha, 33, 33, 1},
  };
  // The lines of the closing figures, at 320 x 240.
  auto at = [](int colorType, Kind kind, int keyed, int translucent, int transFlag, int mode, int param,
               bool bright = false, bool graph = false) {
    return [=](const Line& l) {
      return l.size.w == 320 && l.colorType == colorType && l.source.kind == kind && l.source.keyed == keyed &&
             l.source.translucent == translucent && l.source.transFlag == transFlag && l.loop.mode == mode &&
             l.loop.param == param && l.loop.bright == bright && l.graph == graph;
    };
  };
  Target targets[] = {
      {"32-bit copy, direct, transparency off", 80, at(1, kDirect, 0, 0, 0, 0, 0)},
      {"32-bit blend at p 100, direct, transparency off", 25, at(1, kDirect, 0, 0, 0, 1, 100)},
      {"32-bit blend at p 100, direct, transparency on, none keyed", 25, at(1, kDirect, 0, 0, 1, 1, 100)},
      {"32-bit copy, alpha 0/mid/255 0/0/100%, transparency on", 25, at(1, kAlpha, 0, 0, 1, 0, 0)},
      {"32-bit copy, alpha 0/mid/255 50/0/50%, transparency on", 25, at(1, kAlpha, 50, 0, 1, 0, 0)},
      {"32-bit translucent sprite: copy, alpha 0/mid/255 33/33/34%, transparency on", 25,
       at(1, kAlpha, 33, 33, 1, 0, 0)},
      {"32-bit copy, palette, none keyed, transparency on", 25, at(1, kPalettised, 0, 0, 1, 0, 0)},
      {"32-bit copy, palette, 50% keyed, transparency on", 25, at(1, kPalettised, 50, 0, 1, 0, 0)},
      {"16-bit blend at p 100, direct, transparency off", 20, at(0, kDirect, 0, 0, 0, 1, 100)},
      {"16-bit add at p 100, direct, transparency off", 20, at(0, kDirect, 0, 0, 0, 2, 100)},
      {"16-bit subtract at p 100, direct, transparency off", 20, at(0, kDirect, 0, 0, 0, 3, 100)},
      {"32-bit blend at p 100 through a blend graph, direct", 0, at(1, kDirect, 0, 0, 0, 1, 100, false, true)},
      {"16-bit blend at p 100 through a blend graph, direct", 0, at(0, kDirect, 0, 0, 0, 1, 100, false, true)},
  };

  // The 32-bit alpha copies under transparency take 256-bit steps where the
  // processor runs AVX2.
  std::printf("32-bit alpha sources copied under transparency: %s\n\n",
              ProcessorRunsAvx2() ? "AVX2, sixteen texels a step" : "SSE2, eight texels a step");
  std::printf("%-9s %-5s %-28s %-4s %-5s %-6s %-5s %10s %8s\n", "size", "bits", "source", "mode",
              "param", "bright", "trans", "Mpixel/s", "memcpy");
  if (!graphOnly) {
    for (const Size size : sizes) {
      MeasureSize(size, classes, sources, nullptr, targets, targetsOnly);
    }
  }
  // Blend-graph members at 320 x 240: the graph's pixels weigh each texel,
  // through the weights of a border parameter of 128 and range of 64.
  std::printf("\nwith a blend graph\n");
  {
    const Size size{320, 240};
    SOFTIMG graph{};
    CreateSoftImg(&graph, size.w, size.h, -1, 0, kSoftImgSingle8, 0, 0, 0, nullptr);
    for (int y = 0; y < size.h; ++y) {
      for (int x = 0; x < size.w; ++x) graph.pixels[y * graph.body->pitch + x] = static_cast<uint8_t>(NextRandom());
    }
    const SourceCase graphSources[] = {sources[0], sources[2], sources[3], sources[5], sources[6], sources[8]};
    MeasureSize(size, classes, graphSources, &graph, targets, targetsOnly);
    ReleaseSoftImg(&graph);
  }

  std::printf("\n320x240, medians of %d runs, share of memcpy:\n", kRuns);
  for (const Target& t : targets) {
    if (t.share == 0) continue;  // not measured in this run
    if (t.percent) std::printf("  %-78s %5.1f%% (target %d%%)\n", t.what, 100 * t.share, t.percent);
    else std::printf("  %-78s %5.1f%%\n", t.what, 100 * t.share);
  }
  return 0;
}
