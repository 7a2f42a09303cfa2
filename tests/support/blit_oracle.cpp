/*
 * Reproduces in plain code what drawing one software image onto another should leave in the
 * destination. MakeFrame checks both images and the settings and packs them into a Frame.
 * ReadTexel, Skipped and AlphaWeighs then decide, for each source pixel, what is read, whether it
 * is drawn and whether its alpha joins the weights. GeneralRule mixes the pixel with the
 * destination value. OracleDrawImage clips the rectangle, picks the run-table path or a
 * fixed-parameter shortcut, and writes each result back into dest.
 */
#include "support/blit_oracle.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "support/blit_oracle_rules.h"
#include "support/oracle_pixels.h"

namespace oracle {

// A palette index takes one byte and a 32-bit colour four; a 16-bit colour takes two, or four when
// an alpha byte sits beside it, matching ReadTexel.
int SourceBytesPerPixel(const SoftImgBody* b) {
  if (b->palettised) return 1;
  if (b->colorType == 1) return 4;
  return b->alpha ? 4 : 2;
}

// Returns false, and the caller draws nothing, on invalid or mismatched images, an unsupported
// mode, or a blend graph smaller than the source.
bool MakeFrame(Frame* f, const SOFTIMG* dest, const SOFTIMG* src, int transFlag,
               const SOFTIMG* blendGraph, const OracleSettings& settings, BlitPath path) {
  if (!IsSoftImgValid(dest) || !IsSoftImgValid(src)) return false;
  const SoftImgBody* db = dest->body;
  const SoftImgBody* sb = src->body;
  if (sb->colorType != db->colorType || db->palettised || db->alpha) return false;
  if (sb->colorType != 0 && sb->colorType != 1) return false;
  if (src->width <= 0 || src->height <= 0) return false;
  if (blendGraph && (!IsSoftImgValid(blendGraph) || blendGraph->width < src->width ||
                     blendGraph->height < src->height)) {
    return false;
  }
  *f = Frame{};
  f->is32 = sb->colorType == 1;
  f->palettised = sb->palettised == 1;
  // A palettised source never counts as having alpha, even when its alpha flag is set.
  f->hasAlpha = !f->palettised && sb->alpha == 1;
  f->trans = transFlag != 0;
  f->graph = blendGraph != nullptr;
  f->bright[0] = settings.brightBlue;
  f->bright[1] = settings.brightGreen;
  f->bright[2] = settings.brightRed;
  // Brightness is on unless all three values are 255, so 255/255/254 still sends every channel
  // through Scale.
  f->brightOn = !(settings.brightBlue == 255 && settings.brightGreen == 255 && settings.brightRed == 255);
  f->transColor = sb->transparentColor;
  f->srcBody = sb;
  // The clamp comes before the mode checks, so a param of 300 acts as 255 there.
  f->p = std::clamp(settings.param, 0, 255);
  f->mode = settings.mode;
  f->path = path;
  f->borderParam = settings.borderParam;
  f->borderRange = settings.borderRange;
  if (!(f->mode >= 0 && f->mode <= 4) && f->mode != 10 && f->mode != 11) return false;
  // Mode 1 at full weight becomes mode 0 and can take its direct copy; modes 1 and 2 at zero
  // weight draw nothing, as does mode 3 unless palettised.
  if (f->mode == 1 && f->p == 255) f->mode = 0;
  if ((f->mode == 1 || f->mode == 2) && f->p == 0) return false;
  if (f->mode == 3 && f->p == 0 && !f->palettised) return false;
  return true;
}

// raw is what the transparent colour is compared with: the palette index when palettised,
// otherwise the stored value. colour is what gets blended.
Texel ReadTexel(const Frame& f, const uint8_t* sp) {
  Texel t{};
  if (f.palettised) {
    t.raw = *sp;
    const uint8_t* entry = f.srcBody->paletteBlock + t.raw * (f.is32 ? 4 : 2);
    t.colour = ReadBytes(entry, f.is32 ? 4 : 2);
  } else if (f.is32) {
    t.raw = ReadBytes(sp, 4);
    t.colour = t.raw;
    // The 32-bit branch comes first, so 32-bit alpha sources take their alpha from the top byte
    // here.
    t.alpha = t.raw >> 24;
  } else if (f.hasAlpha) {
    // A 16-bit alpha pixel spans four bytes: colour in the low 16 bits, alpha in bits 16 to 23.
    uint32_t v = ReadBytes(sp, 4);
    t.raw = v;
    t.colour = v & 0xFFFF;
    t.alpha = (v >> 16) & 0xFF;
  } else {
    t.raw = ReadBytes(sp, 2);
    t.colour = t.raw;
  }
  return t;
}

// With alpha, zero-alpha pixels are skipped, except in mode 4 off the stretched path, where they
// are still drawn.
bool Skipped(const Frame& f, const Texel& t) {
  if (!f.trans) return false;
  if (f.hasAlpha) return t.alpha == 0 && (f.mode != 4 || f.path == BlitPath::kStretched);
  return t.raw == f.transColor;
}

// With transparency on, fully opaque texels draw as if there were no alpha.
bool AlphaWeighs(const Frame& f, const Texel& t) {
  if (!f.hasAlpha) return false;
  if (f.trans) return t.alpha != 255;
  // The plain path copies an unblended alpha source whole.
  return !(f.path == BlitPath::kPlain && f.mode == 0 && !f.brightOn && !f.graph);
}

namespace {

// Channel ch takes bright[ch], so channel 0 uses the blue setting and channel 2 the red.
int ApplyBright(const Frame& f, int ch, int v) { return f.brightOn ? Scale(f.bright[ch], v) : v; }

// unit is 256 per weight. Weights {128}, d 100, v 200: (100·256 + 100·128)/256 = 150.
int BlendWith(const std::vector<int>& weights, int d, int v) {
  if (weights.empty()) return v;
  int64_t product = 1;
  for (int w : weights) product *= w;
  const int64_t unit = int64_t{1} << (8 * weights.size());
  return static_cast<int>(FloorDiv(int64_t{d} * unit + int64_t{v - d} * product, unit));
}

}  // namespace

// Weights are gathered as graph, alpha, then p. weightsWithoutP is the list before p, used by
// 16-bit modes 2 and 3. onlyP, with p the sole weight, selects the 16-bit shortcuts.
uint32_t GeneralRule(const Frame& f, const Texel& t, bool alphaWeighs, int graphWeight,
                     uint32_t destValue) {
  const bool is32 = f.is32;
  const Pixel s = Split(t.colour, is32);
  const Pixel d = Split(destValue, is32);
  const bool usesP = f.mode == 1 || f.mode == 2 || f.mode == 3 || f.mode == 10 || f.mode == 11;
  std::vector<int> weights;
  if (f.graph) weights.push_back(graphWeight);
  if (alphaWeighs) weights.push_back(t.alpha);
  std::vector<int> weightsWithoutP = weights;
  if (usesP) weights.push_back(f.p);
  const bool onlyP = usesP && weights.size() == 1;

  Pixel out = d;  // the fourth byte stays unless a whole-pixel write sets it
  int tc[3];
  for (int ch = 0; ch < 3; ++ch) tc[ch] = ApplyBright(f, ch, s.c[ch]);

  switch (f.mode) {
    case 0:
      // No weights and no brightness returns the source colour itself, cut to 16 bits for 16-bit
      // images.
      if (weights.empty() && !f.brightOn) return is32 ? t.colour : (t.colour & 0xFFFF);
      for (int ch = 0; ch < 3; ++ch) out.c[ch] = BlendWith(weights, d.c[ch], tc[ch]);
      break;
    case 1:
      for (int ch = 0; ch < 3; ++ch) {
        // The 16-bit plain case with p alone uses Lerp6 on a 6-bit weight: p 128 gives 32.
        if (!is32 && onlyP && !f.brightOn && !f.hasAlpha && f.path == BlitPath::kPlain) {
          out.c[ch] = Lerp6(f.p >> 2, tc[ch], d.c[ch]);
        } else if (!is32 && onlyP) {
          out.c[ch] = d.c[ch] + Diff(f.p, tc[ch] - d.c[ch]);
        } else {
          out.c[ch] = BlendWith(weights, d.c[ch], tc[ch]);
        }
      }
      break;
    case 2:
    // u is the scaled source, added to or subtracted from d. The early return keeps whatever
    // AddChannels or SubChannels leave in the fourth byte.
    case 3: {
      Pixel u{};
      for (int ch = 0; ch < 3; ++ch) {
        if (onlyP) {
          u.c[ch] = Scale(f.p, tc[ch]);
        } else if (is32) {
          int64_t product = 1;
          for (int w : weights) product *= w;
          // Source 200 with weights {128, 128}: 200·16384 >> 16 = 50.
          u.c[ch] = static_cast<int>((tc[ch] * product) >> (8 * weights.size())) & 0xFF;
        } else {
          int x;
          // With alpha weighing, brightness on and no graph, alpha is applied to the raw channel
          // before brightness rather than after.
          if (f.hasAlpha && alphaWeighs && f.brightOn && !f.graph) {
            x = Scale(f.bright[ch], (s.c[ch] * t.alpha) >> 8);
          } else {
            int64_t product = 1;
            for (int w : weightsWithoutP) product *= w;
            x = static_cast<int>((tc[ch] * product) >> (8 * weightsWithoutP.size()));
          }
          u.c[ch] = Scale(f.p, x);
        }
      }
      int carry;
      Pixel r = f.mode == 2 ? AddChannels(d, u, is32, true, &carry) : SubChannels(d, u, is32, &carry);
      return Join(r, is32);
    }
    case 4: {
      int64_t product = 1;
      for (int w : weights) product *= w;
      // The shifts divide by each channel's range as well. For 32-bit with no weights, source 128
      // over destination 200 gives 128·200 >> 8 = 100.
      const int shifts[3] = {is32 ? 8 : 5, is32 ? 8 : 6, is32 ? 8 : 5};
      for (int ch = 0; ch < 3; ++ch) {
        out.c[ch] = static_cast<int>((tc[ch] * product * d.c[ch]) >> (8 * weights.size() + shifts[ch]));
      }
      break;
    }
    case 10:
      for (int ch = 0; ch < 3; ++ch) {
        // Brightness is applied after the channel is inverted against ChannelMax.
        const int v = ApplyBright(f, ch, ChannelMax(is32, ch) - s.c[ch]);
        out.c[ch] = (!is32 && onlyP) ? d.c[ch] + Diff(f.p, v - d.c[ch]) : BlendWith(weights, d.c[ch], v);
      }
      break;
    case 11: {
      const int shifts[3] = {is32 ? 8 : 5, is32 ? 8 : 6, is32 ? 8 : 5};
      for (int ch = 0; ch < 3; ++ch) {
        const int m = (tc[ch] * d.c[ch]) >> shifts[ch];
        // This 16-bit green case works 32 times finer. mWide shifts s·d by 1 instead of 6, the
        // blend is floored over 65536, and the final >>5 returns to channel units.
        if (!is32 && ch == 1 && f.hasAlpha && alphaWeighs && !f.graph && !f.brightOn) {
          const int64_t dWide = 32 * d.c[1];
          const int64_t mWide = (s.c[1] * d.c[1]) >> 1;
          const int64_t sum = dWide * 65536 + (mWide - dWide) * t.alpha * f.p;
          out.c[ch] = static_cast<int>(FloorDiv(sum, 65536) >> 5);
        } else if (!is32 && onlyP) {
          out.c[ch] = d.c[ch] + Diff(f.p, m - d.c[ch]);
        } else {
          out.c[ch] = BlendWith(weights, d.c[ch], m);
        }
      }
      break;
    }
  }
  return Join(out, is32);
}

}  // namespace oracle

using namespace oracle;

namespace {

// The run-table codes of the drawn view, decoded into one kind per pixel
// (0 transparent, 1 opaque, 2 translucent). A row ends at a code with both
// top bits set; a run that passes the row's end stops there; codes end with
// the buffer, and pixels no run reaches are not drawn.
std::vector<std::vector<int>> DecodeRunTable(const SoftImgBody* b, int width, int height) {
  std::vector<std::vector<int>> kinds(height, std::vector<int>(width, 0));
  size_t pos = 0;
  for (int y = 0; y < height; ++y) {
    // x restarts on each row while pos carries on, so rows are read back to back from one stream.
    int x = 0;
    while (pos < b->runTableSize) {
      const int code = b->runTable[pos++];
      if (code >= 0xC0) break;
      // The low six bits hold the run length minus one, so 0x45 is six pixels of kind 1.
      for (int i = 0; i <= (code & 0x3F); ++i, ++x) {
        if (x < width) kinds[y][x] = code >> 6;
      }
    }
  }
  return kinds;
}

}  // namespace

// Changes dest in place. A MakeFrame refusal or an empty clip leaves it untouched.
void OracleDrawImage(SOFTIMG* dest, const SOFTIMG* src, int x, int y, int transFlag,
                     const SOFTIMG* blendGraph, const OracleSettings& settings) {
  Frame f;
  if (!MakeFrame(&f, dest, src, transFlag, blendGraph, settings, BlitPath::kPlain)) return;
  const SoftImgBody* db = dest->body;
  const SoftImgBody* sb = src->body;

  // The drawn rectangle: the source's place, inside the area and the image.
  const IntRect& a = settings.drawArea;
  // Worked in 64 bits so x plus width cannot overflow. x −10, width 50, area from 0 and dest width
  // 640 give columns 0 to 40.
  const int64_t left = std::max<int64_t>({int64_t{x}, a.left, 0});
  const int64_t top = std::max<int64_t>({int64_t{y}, a.top, 0});
  const int64_t right = std::min<int64_t>({int64_t{x} + src->width, a.right, dest->width});
  const int64_t bottom = std::min<int64_t>({int64_t{y} + src->height, a.bottom, dest->height});
  if (right <= left || bottom <= top) return;

  // The run table: transparency exactly 1, a valid table, nothing clipped,
  // and the view the whole image the table was made for (its top-left pixel
  // the image's own, its size the image's).
  const bool wholeImage = src->pixels == sb->pixelBuffer && src->width == sb->width &&
                          src->height == sb->height;
  const bool runTable = transFlag == 1 && sb->runTableValid == 1 && sb->runTable &&
                        right - left == src->width && bottom - top == src->height && wholeImage;
  // Shortcuts only apply off the run-table path and without graph, brightness or alpha.
  enum { kGeneral, kHalving, kFullAdd, kFullSub } member = kGeneral;
  std::vector<std::vector<int>> kinds;
  if (runTable) {
    f.path = BlitPath::kRunTable;
    kinds = DecodeRunTable(sb, src->width, src->height);
  } else if (!f.graph && !f.brightOn && !f.hasAlpha) {
    if (f.mode == 1 && f.p == 128) member = kHalving;
    if (f.mode == 2 && f.p == 255) member = kFullAdd;
    if (f.mode == 3 && f.p == 255) member = kFullSub;
  }
  const bool wholeBytes = settings.mmxFlag == 1 && f.is32;

  const int sbpp = SourceBytesPerPixel(sb);
  const int dbpp = f.is32 ? 4 : 2;
  // Source reads are offset from the draw position, so a clipped left or top starts inside the
  // source.
  auto srcAt = [&](int64_t dx, int64_t dy) {
    return src->pixels + (dy - y) * sb->pitch + (dx - x) * sbpp;
  };
  auto destAt = [&](int64_t dx, int64_t dy) { return dest->pixels + dy * db->pitch + dx * dbpp; };
  // The graph is read one byte per pixel at source-relative coordinates.
  auto weightAt = [&](int64_t dx, int64_t dy) {
    if (!blendGraph) return 0;
    const uint8_t g = blendGraph->pixels[(dy - y) * blendGraph->body->pitch + (dx - x)];
    return GraphWeight(g, settings.borderParam, settings.borderRange);
  };

  for (int64_t dy = top; dy < bottom; ++dy) {
    if (!f.is32 && (member == kFullAdd || member == kFullSub)) {
      // Pairs from the row's first drawn pixel; a lone pixel takes the single rule.
      for (int64_t dx = left; dx < right; dx += 2) {
        const bool hasPartner = dx + 1 < right;
        Texel t0 = ReadTexel(f, srcAt(dx, dy));
        bool draw0 = !Skipped(f, t0);
        Texel t1{};
        bool draw1 = false;
        if (hasPartner) {
          t1 = ReadTexel(f, srcAt(dx + 1, dy));
          draw1 = !Skipped(f, t1);
        }
        Pixel d0 = Split(ReadBytes(destAt(dx, dy), 2), false);
        Pixel s0 = Split(t0.colour, false);
        int carry;
        // When both pixels are drawn, the left pixel's carry feeds the right pixel's operation.
        if (draw0 && draw1) {
          Pixel d1 = Split(ReadBytes(destAt(dx + 1, dy), 2), false);
          Pixel s1 = Split(t1.colour, false);
          int carryLeft;
          Pixel r0 = member == kFullAdd ? AddChannels(d0, s0, false, false, &carryLeft)
                                        : SubChannels(d0, s0, false, &carryLeft);
          Pixel r1 = member == kFullAdd ? AddChannels(d1, s1, false, false, &carry, carryLeft)
                                        : SubChannels(d1, s1, false, &carry, carryLeft);
          WriteBytes(destAt(dx, dy), 2, Join(r0, false));
          WriteBytes(destAt(dx + 1, dy), 2, Join(r1, false));
        } else if (draw0) {
          Pixel r0 = member == kFullAdd ? AddChannels(d0, s0, false, false, &carry)
                                        : SubChannels(d0, s0, false, &carry);
          WriteBytes(destAt(dx, dy), 2, Join(r0, false));
        } else if (draw1) {
          Pixel d1 = Split(ReadBytes(destAt(dx + 1, dy), 2), false);
          Pixel r1 = member == kFullAdd ? AddChannels(d1, Split(t1.colour, false), false, false, &carry)
                                        : SubChannels(d1, Split(t1.colour, false), false, &carry);
          WriteBytes(destAt(dx + 1, dy), 2, Join(r1, false));
        }
      }
      continue;
    }
    for (int64_t dx = left; dx < right; ++dx) {
      const Texel t = ReadTexel(f, srcAt(dx, dy));
      bool alphaWeighs;
      // This path allows no clipping, so dy − top and dx − left are the source row and column.
      if (runTable) {
        // The run's kind stands in for the skip test and the texel's alpha.
        const int kind = kinds[dy - top][dx - left];
        if (kind == 0) continue;
        alphaWeighs = f.hasAlpha && kind == 2;
      } else {
        if (Skipped(f, t)) continue;
        alphaWeighs = AlphaWeighs(f, t);
      }
      uint8_t* dp = destAt(dx, dy);
      const uint32_t dv = ReadBytes(dp, dbpp);
      uint32_t result;
      if (member == kHalving) {
        Pixel s = Split(t.colour, f.is32), d = Split(dv, f.is32), r{};
        // Halving each channel first drops both low bits: 201 over 99 gives 100 + 49 = 149.
        for (int ch = 0; ch < 3; ++ch) r.c[ch] = s.c[ch] / 2 + d.c[ch] / 2;
        r.fourth = 0;
        result = Join(r, f.is32);
      } else if ((member == kFullAdd || member == kFullSub) && wholeBytes) {
        result = 0;
        for (int i = 0; i < 4; ++i) {
          int dc = (dv >> (8 * i)) & 0xFF, sc = (t.colour >> (8 * i)) & 0xFF;
          int v = member == kFullAdd ? std::min(255, dc + sc) : std::max(0, dc - sc);
          result |= uint32_t(v) << (8 * i);
        }
      } else if (member == kFullAdd || member == kFullSub) {
        int carry;
        Pixel d = Split(dv, true), s = Split(t.colour, true);
        result = Join(member == kFullAdd ? AddChannels(d, s, true, false, &carry)
                                         : SubChannels(d, s, true, &carry), true);
      } else {
        result = GeneralRule(f, t, alphaWeighs, weightAt(dx, dy), dv);
      }
      WriteBytes(dp, dbpp, result);
    }
  }
}
