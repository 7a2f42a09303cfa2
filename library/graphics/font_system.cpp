/*
 * Keeps a fixed table of font records reached through handles whose bits carry the kind, the check
 * number and the slot. CreateFontToHandle fills in defaults for every -1 argument and claims a
 * slot. It then makes the GDI font through a fall-back chain, measures a square cache cell from
 * the font's text metrics, and sets up either a texture cache graph with its staging image or a
 * one-column software glyph bitmap. GetFontRecord is the gate every other call passes through. The
 * default font's wanted settings are kept apart, and SyncDefaultFont remakes the default font when
 * they stop matching it. StartFontSystem must run first, since it zeroes the state that
 * ResetFontSystem and creation rely on.
 */
#include "graphics/font_system.h"

#include <windows.h>

#include <cmath>

#include "graphics/graph_textures.h"
#include "graphics/screen_settings.h"
#include "system/charset.h"
#include "system/handle_table.h"
#include "system/log.h"
#include "system/string_helpers.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"

namespace {

// The largest check number; GetFontRecord compares the check against the 11 bits under 0x07FF0000,
// so 2047 is the most those bits hold.
constexpr int kCheckLimit = 2047;
// Pixel area budget for a software cache: slots = area / (cell * cell), so a 24-pixel cell gives
// 327680 / 576 = 568 slots.
constexpr int kSoftwareCacheArea = 0x50000;
// Floor on software cache slots, so that a big cell still caches some glyphs; a 200-pixel cell
// gives 8, raised to 20.
constexpr int kMinimumSlots = 20;
// Upper bound on the bytes of one software cache; anything larger is treated as a failed
// allocation.
constexpr int64_t kMaxCacheBytes = 0x40000000;
// The largest value an int16_t holds, the width of the glyph box fields in GlyphSlot.
constexpr int64_t kMaxCellSize = 0x7FFF;
// Face used whenever a record's face string is empty.
const char kDefaultFace[] = "ＭＳ ゴシック";

// The settings the default font should have; IsDefaultFontCurrent compares all of them except
// spacing with the live default font.
struct DefaultFontSettings {
  char face[kDefaultFaceSize];
  int size;
  int thickness;
  int type;
  int charsetCode;
  int edgeSize;
  int italic;
  int spacing;
};

// The whole module's state; a null table entry is a free slot, and checkCounter is the check
// number the next automatic creation takes.
struct FontSystemState {
  FontRecord* table[kFontSlotCount];
  int checkCounter;
  // Neither has a setter: the texture cache is used whenever the Direct3D
  // renderer is, and its slot count follows the cell size.
  int textureCacheOff;
  int slotSetting;
  int defaultFont;
  DefaultFontSettings defaults;
};

// Starts zeroed; StartFontSystem zeroes it again before setting the defaults.
FontSystemState fontState = {};

// Indexed by the text code's character set number; GdiCharset maps any number outside 0..4 to the
// default set.
constexpr BYTE kFontCharsetTable[] = {DEFAULT_CHARSET, SHIFTJIS_CHARSET, HANGUL_CHARSET,
                                      CHINESEBIG5_CHARSET, GB2312_CHARSET};

BYTE GdiCharset(int charsetCode) {
  if (charsetCode < 0 || charsetCode >= static_cast<int>(sizeof(kFontCharsetTable))) {
    return DEFAULT_CHARSET;
  }
  return kFontCharsetTable[charsetCode];
}

// Copies at most destSize - 1 characters and always ends dest with a terminator; a null source
// gives an empty string, and destSize must be at least 1.
void CopyBounded(char* dest, const char* source, int destSize) {
  int i = 0;
  if (source) {
    for (; i < destSize - 1 && source[i] != '\0'; ++i) dest[i] = source[i];
  }
  dest[i] = '\0';
}

// The weight is thickness times 100, so the default thickness 6 asks for weight 600; width 0 lets
// GDI choose it, and the font is fixed pitch without anti-aliasing.
HFONT MakeGdiFont(int size, int thickness, int italic, BYTE charset, const char* face) {
  return CreateFontA(size, 0, 0, 0, thickness * 100, static_cast<DWORD>(italic), FALSE, FALSE,
                     charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                     FIXED_PITCH, face);
}

// The font creation's fall-back chain. With a face: that face under the
// text code's character set, then the default and the Shift-JIS sets.
// Without: the default face, then without italics, then the system's choice.
HFONT CreateGdiFontWithFallback(const FontRecord& record) {
  const BYTE charset = GdiCharset(record.charsetCode);
  HFONT font = nullptr;
  if (record.face[0] != '\0') {
    font = MakeGdiFont(record.size, record.thickness, record.italic, charset, record.face);
    if (!font) {
      font = MakeGdiFont(record.size, record.thickness, record.italic, DEFAULT_CHARSET,
                         record.face);
    }
    if (!font) {
      font = MakeGdiFont(record.size, record.thickness, record.italic, SHIFTJIS_CHARSET,
                         record.face);
    }
    // A named face that fails under all three sets is not replaced by the default face; the null
    // result fails the whole creation.
    if (!font) AppendLog("指定のフォントの作成に失敗しました\n");
    return font;
  }
  font = MakeGdiFont(record.size, record.thickness, record.italic, charset, kDefaultFace);
  if (!font) font = MakeGdiFont(record.size, record.thickness, 0, DEFAULT_CHARSET, kDefaultFace);
  if (!font) font = MakeGdiFont(record.size, record.thickness, 0, DEFAULT_CHARSET, nullptr);
  if (!font) AppendLog("フォントの作成に失敗しました\n");
  return font;
}

// The texture cache: a square-ish graph of whole cells (a slot setting s
// gives the power of two that holds s + 1 cells a side), its graph and the
// staging image that glyphs are rendered into before they go to the graph.
int SetUpTextureCache(FontRecord* record, int handle) {
  const int cell = record->cellSize;
  int width = 512;
  int height = 512;
  int slots;
  // With no slot setting the cache starts at 512 by 512 and doubles the smaller side (the width on
  // a tie) until at least 10 cells fit; a 200-pixel cell gives 2 * 2 = 4, then a 1024 width gives
  // 5 * 2 = 10 and stops.
  if (fontState.slotSetting == 0) {
    slots = (width / cell) * (height / cell);
    while (slots < 10) {
      if (width <= height) {
        width *= 2;
      } else {
        height *= 2;
      }
      slots = (height / cell) * (width / cell);
    }
  } else {
    // With setting s the side is (floor(sqrt s) + 1) cells, raised to a power of two from 8; s =
    // 100 with a 24-pixel cell gives 11 * 24 = 264, so 512, holding 21 * 21 = 441 slots.
    const double root = std::sqrt(static_cast<double>(fontState.slotSetting));
    const int side = (static_cast<int>(root) + 1) * cell;
    int p = 8;
    while (p < side) p *= 2;
    width = height = p;
    slots = (p / cell) * (p / cell);
  }
  // The slot array has kGlyphSlotCount entries and the last only marks the end, so no more than
  // kMaxGlyphSlots cells are used.
  if (slots > kMaxGlyphSlots) slots = kMaxGlyphSlots;
  record->slotCount = slots;
  record->cacheWidth = width;
  record->cacheHeight = height;
  record->cellsPerColumn = height / cell;
  // Set so that CreateFontCacheGraph sees the graph as due and makes it now.
  record->recreateGraph = 1;
  if (CreateFontCacheGraph(handle) != 0) {
    AppendLog("テクスチャ文字キャッシュの作成に失敗しました\n");
    // Returning 0 with the texture cache cleared lets CreateFontToHandle build the software cache
    // instead of failing.
    record->textureCache = 0;
    return 0;
  }
  // Glyphs are kept as white with their coverage in alpha. Every font type
  // takes the alpha layout: without alpha a plain glyph's cell would show
  // as a solid box.
  const ColorFormat* format = GraphFormatColorFormatForFlags(1, 0, 0, 0);
  GraphImage& staging = record->staging;
  staging.format = *format;
  // An edge font stages twice the width, its right half for the glyph edges that go to the right
  // half of the graph.
  staging.width = (record->type & kFontEdge) ? 2 * width : width;
  staging.height = height;
  staging.pitch = format->bytesPerPixel * staging.width;
  staging.mipLevels = 0;
  staging.pixels = AllocTrackedMemoryZeroed(static_cast<size_t>(staging.pitch) * height, "", 0);
  if (!staging.pixels) {
    AppendLog("文字キャッシュ基本イメージ用のメモリの確保に失敗しました\n");
    // Unlike a failed graph, a failed staging allocation fails the whole creation.
    return -1;
  }
  return 0;
}

// The check is zeroed and the handle built with check 0, so GetFontRecord accepts it whatever
// check was given; DeleteFontHandle then frees whatever was set up so far and empties the slot.
int FailCreation(FontRecord* record, int slot) {
  record->check = 0;
  DeleteFontHandle(MakeHandle(slot, 0, kHandleKindFont));
  return -1;
}

// False when there is no live default font, so SyncDefaultFont then creates one; spacing is not
// part of the match.
bool IsDefaultFontCurrent() {
  const FontRecord* record = GetFontRecord(fontState.defaultFont);
  if (!record) return false;
  const DefaultFontSettings& d = fontState.defaults;
  return lstrcmpA(record->face, d.face) == 0 && record->type == d.type &&
         record->size == d.size && record->thickness == d.thickness &&
         record->charsetCode == d.charsetCode && record->edgeSize == d.edgeSize &&
         record->italic == d.italic;
}

}  // namespace

// Any argument given as -1 takes its default; a slot or check of -1 takes the lowest free slot or
// the next counter value. The handle, or -1 with nothing left behind.
int CreateFontToHandle(const char* face, int size, int thickness, int type, int charsetCode,
                       int edgeSize, int italic, int slot, int check) {
  if (GetSystemState().run.windowDestroyed) return -1;
  if (type == -1) type = kFontPlain;
  // An edge size above 1 turns on the edge type whatever type was asked for.
  if (edgeSize > 1) type |= kFontEdge;
  if (size == -1) size = 16;
  if (thickness == -1) thickness = 6;
  // The record's edge is at least one pixel.
  if (edgeSize < 1) edgeSize = 1;
  if (charsetCode == -1) charsetCode = GetCharsetCode();
  // A given slot or check number must fit the handle's fields, or the handle
  // made from it would name another slot or kind.
  if (slot != -1 && (slot < 0 || slot >= kFontSlotCount)) return -1;
  if (check != -1 && (check < 0 || check > kCheckLimit)) return -1;

  if (slot == -1) {
    // Takes the lowest-numbered free slot.
    for (slot = 0; slot < kFontSlotCount && fontState.table[slot]; ++slot) {
    }
    if (slot == kFontSlotCount) {
      AppendLogFormat("作成できるフォントハンドル数 %d の限界を超えました", kFontSlotCount);
      return -1;
    }
  } else if (fontState.table[slot]) {
    return -1;
  }

  auto* record = static_cast<FontRecord*>(AllocTrackedMemoryZeroed(sizeof(FontRecord), "", 0));
  if (!record) {
    AppendLog("フォント管理用メモリ領域の確保に失敗しました\n");
    return -1;
  }
  // The record is entered before anything else can fail, so FailCreation's delete through the
  // handle finds it.
  fontState.table[slot] = record;
  // Set to -1 because the zeroed memory would read as graph handle 0, which DeleteFontHandle would
  // try to remove.
  record->cacheGraph = -1;
  record->edgeHalfGraph = -1;

  // Anti-aliased glyphs need more than a palette screen can show.
  if (GetScreenColorBits() == 8) type &= ~kFontAntialiased;
  record->edgeSize = edgeSize;
  record->type = type;
  record->size = size;
  record->thickness = thickness;
  record->italic = italic;
  record->spacing = 0;
  if (check == -1) {
    check = fontState.checkCounter;
    // The counter wraps from 2047 back to 0; a check given by the caller leaves the counter as it
    // is.
    fontState.checkCounter = fontState.checkCounter >= kCheckLimit ? 0 : fontState.checkCounter + 1;
  }
  record->check = check;
  record->charsetCode = charsetCode;
  // The texture cache is used only with the hardware renderer on and the cache not switched off.
  record->textureCache = GetScreenSettings().hardwareOn && !fontState.textureCacheOff ? 1 : 0;
  // A null or empty face leaves the face empty, which sends the GDI creation down the default-face
  // chain.
  CopyBounded(record->face, face, kFontFaceSize);

  HFONT gdiFont = CreateGdiFontWithFallback(*record);
  if (!gdiFont) return FailCreation(record, slot);
  record->gdiFont = reinterpret_cast<HFONT__*>(gdiFont);

  // A memory DC serves only to read the metrics; the font is selected out again before the DC is
  // deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) {
    AppendLog("ＤＣの取得に失敗しました\n");
    return FailCreation(record, slot);
  }
  HGDIOBJ old = SelectObject(dc, gdiFont);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);

  const int64_t e = (type & kFontEdge) ? edgeSize : 0;
  // The width is the widest character plus 2 and the edge on both sides, rounded up to a multiple
  // of 8; a widest character of 16 with edge 0 gives (16 + 2 + 7) / 8 * 8 = 24.
  int64_t cell = (metrics.tmMaxCharWidth + 2 + 2 * e + 7) / 8 * 8;
  int64_t cellHeight = metrics.tmHeight + 2 * e;
  // The line height is made even, then the cell takes the larger of width and height, so it is
  // square.
  if (cellHeight & 1) ++cellHeight;
  if (cell < cellHeight) cell = cellHeight;
  // Glyph boxes are kept in 16 bits; a larger cell could never be cached.
  if (cell > kMaxCellSize) {
    AppendLog("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
    return FailCreation(record, slot);
  }
  record->cellSize = static_cast<int>(cell);
  record->cellHeight = static_cast<int>(cellHeight);

  // Made here because the cache setup and glyph cache calls take the handle, not the record.
  const int handle = MakeHandle(slot, check, kHandleKindFont);
  if (record->textureCache && SetUpTextureCache(record, handle) != 0) {
    return FailCreation(record, slot);
  }
  if (!record->textureCache) {
    // The software cache is one column of cells one cell wide; a 24-pixel plain cell gives 568
    // slots, a pitch of (24 + 7) / 8 = 3 bytes and 568 * 24 * 3 = 40896 bytes.
    int slots = static_cast<int>(kSoftwareCacheArea / (cell * cell));
    if (slots < kMinimumSlots) slots = kMinimumSlots;
    if (slots > kMaxGlyphSlots) slots = kMaxGlyphSlots;
    record->cacheBitsPerPixel = type == kFontPlain ? 1 : 8;
    record->slotCount = slots;
    record->cacheWidth = record->cellSize;
    record->cacheHeight = slots * record->cellSize;
    record->cellsPerColumn = slots;
    record->cachePitch = (record->cellSize * record->cacheBitsPerPixel + 7) / 8;
    // A size or edge so large that the cache cannot be counted in memory is
    // a failed allocation, not a wrapped-round small one.
    const int64_t cacheBytes = int64_t{record->cacheHeight} * record->cachePitch;
    // Over the limit cacheBits stays null from the zeroed record, so the next test fails the
    // creation.
    if (cacheBytes <= kMaxCacheBytes) {
      record->cacheBits =
          static_cast<uint8_t*>(AllocTrackedMemory(static_cast<size_t>(cacheBytes), "", 0));
    }
    if (!record->cacheBits) {
      AppendLog("フォントのキャッシュ用メモリの確保に失敗しました in CreateFontToHandle");
      return FailCreation(record, slot);
    }
  }

  // The glyph cache is cleared before the handle is handed out.
  ClearFontGlyphCache(handle);
  record->deletedFlag = nullptr;
  return handle;
}

FontRecord* GetFontRecord(int font) {
  // Negative handles and handles of another kind (bits 27 to 30) are refused first.
  if (font < 0 || (font & 0x78000000) != (kHandleKindFont << 27)) return nullptr;
  const int slot = HandleSlot(font);
  if (slot >= kFontSlotCount) return nullptr;
  FontRecord* record = fontState.table[slot];
  // A handle made for an earlier record in a reused slot carries the old check, for example 4
  // against the new record's 5, and is refused.
  if (!record || (record->check << 16) != (font & 0x07FF0000)) return nullptr;
  return record;
}

int IsValidFontHandle(int font) { return GetFontRecord(font) ? 1 : 0; }

// Frees every resource the record holds, tells its deletion watcher, then empties the slot; an
// invalid handle returns -1 and changes nothing.
int DeleteFontHandle(int font) {
  FontRecord* record = GetFontRecord(font);
  if (!record) return -1;
  if (record->gdiFont) DeleteObject(reinterpret_cast<HFONT>(record->gdiFont));
  record->gdiFont = nullptr;
  if (record->cacheBits) FreeTrackedMemory(record->cacheBits);
  record->cacheBits = nullptr;
  if (record->cacheGraph >= 0) {
    // The graph's deletion watcher is this record's own flag.
    record->recreateGraph = 0;
    RemoveGraph(record->cacheGraph, 0);
    if (record->edgeHalfGraph >= 0) RemoveGraph(record->edgeHalfGraph, 0);
    record->cacheGraph = -1;
    record->edgeHalfGraph = -1;
  }
  if (record->staging.pixels) FreeTrackedMemory(record->staging.pixels);
  record->staging.pixels = nullptr;
  // The watcher is set to 1 before the record is freed.
  if (record->deletedFlag) *record->deletedFlag = 1;
  FreeTrackedMemory(record);
  fontState.table[HandleSlot(font)] = nullptr;
  return 0;
}

int SetFontHandleSpacing(int spacing, int font) {
  FontRecord* record = GetFontRecord(font);
  if (!record) return -1;
  record->spacing = spacing;
  return 0;
}

// Registering a watcher sets it to 0; DeleteFontHandle sets it to 1, and a null flag registers
// none.
int SetFontDeletedFlagPointer(int font, int* flag) {
  FontRecord* record = GetFontRecord(font);
  if (!record) return -1;
  record->deletedFlag = flag;
  if (flag) *flag = 0;
  return 0;
}

// face must hold kFontFaceSize bytes; any null output is skipped.
int GetFontHandleInfo(char* face, int* size, int* thickness, int font) {
  const FontRecord* record = GetFontRecord(font);
  if (!record) return -1;
  if (face) CopyBounded(face, record->face, kFontFaceSize);
  if (size) *size = record->size;
  if (thickness) *thickness = record->thickness;
  return 0;
}

int GetFontHandleSize(int font) {
  const FontRecord* record = GetFontRecord(font);
  return record ? record->size : -1;
}

// The handle may be invalid, for example -1 after EndFontSystem.
int QueryDefaultFontHandle() { return fontState.defaultFont; }

// Deleting an invalid default handle does nothing. The edge size is passed only for an edge type,
// otherwise -1 becomes 1. The result is 0 even when the new font fails and the handle becomes -1.
int SyncDefaultFont() {
  if (IsDefaultFontCurrent()) return 0;
  DeleteFontHandle(fontState.defaultFont);
  const DefaultFontSettings& d = fontState.defaults;
  fontState.defaultFont =
      CreateFontToHandle(d.face, d.size, d.thickness, d.type, d.charsetCode,
                         (d.type & kFontEdge) ? d.edgeSize : -1, d.italic, -1, -1);
  SetFontHandleSpacing(d.spacing, fontState.defaultFont);
  return 0;
}

int SetDefaultFontSize(int size) {
  fontState.defaults.size = size == -1 ? 16 : size;
  SyncDefaultFont();
  return 0;
}

int SetDefaultFontThickness(int thickness) {
  fontState.defaults.thickness = thickness == -1 ? 6 : thickness;
  SyncDefaultFont();
  return 0;
}

// The first argument is ignored.
int SetDefaultFontSizeAndThickness(const char*, int size, int thickness) {
  fontState.defaults.size = size == -1 ? 16 : size;
  fontState.defaults.thickness = thickness == -1 ? 6 : thickness;
  SyncDefaultFont();
  return 0;
}

int SetDefaultFontFace(const char* face, int charsetCode) {
  CopyBounded(fontState.defaults.face, face, kDefaultFaceSize);
  fontState.defaults.charsetCode = charsetCode == -1 ? GetCharsetCode() : charsetCode;
  SyncDefaultFont();
  return 0;
}

int SetDefaultFontSpacing(int spacing) {
  // Synced first, so the spacing lands on the font that stays; since spacing is not compared, a
  // spacing change alone never remakes the font.
  SyncDefaultFont();
  fontState.defaults.spacing = spacing;
  SetFontHandleSpacing(spacing, fontState.defaultFont);
  return 0;
}

// Remembers the live default font's settings and falls back to the stored defaults, deletes every
// font, and makes the default font again; the stored defaults themselves are not changed, and
// spacing is not carried over.
int ResetFontSystem() {
  AppendLog("フォントの初期化を行います\n");
  IncreaseLogIndent();
  DefaultFontSettings remembered = fontState.defaults;
  int edgeSize = remembered.edgeSize;
  // Cleared so that without a live default font the default-face chain is used, not the stored
  // face.
  remembered.face[0] = '\0';
  const FontRecord* current = GetFontRecord(fontState.defaultFont);
  if (current) {
    CopyBounded(remembered.face, current->face, kDefaultFaceSize);
    remembered.size = current->size;
    remembered.thickness = current->thickness;
    remembered.type = current->type;
    remembered.charsetCode = current->charsetCode;
    remembered.italic = current->italic;
    edgeSize = current->edgeSize;
  }
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    if (fontState.table[slot]) {
      // Built with the record's own check so that GetFontRecord accepts the handle.
      DeleteFontHandle(MakeHandle(slot, fontState.table[slot]->check, kHandleKindFont));
    }
  }
  fontState.defaultFont =
      CreateFontToHandle(remembered.face, remembered.size, remembered.thickness, remembered.type,
                         remembered.charsetCode, edgeSize, remembered.italic, -1, -1);
  DecreaseLogIndent();
  AppendLog("フォントの初期化は正常に終了しました\n");
  return 0;
}

int RecreateAllFonts() {
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    const FontRecord* record = fontState.table[slot];
    if (!record) continue;
    // Every setting is copied out first because DeleteFontHandle frees the record they live in.
    char face[kFontFaceSize];
    CopyBounded(face, record->face, kFontFaceSize);
    const int check = record->check;
    const int size = record->size;
    const int thickness = record->thickness;
    const int type = record->type;
    const int charsetCode = record->charsetCode;
    const int edgeSize = record->edgeSize;
    const int italic = record->italic;
    const int spacing = record->spacing;
    DeleteFontHandle(MakeHandle(slot, check, kHandleKindFont));
    // Recreated in the same slot with the same check, so the old handle value names the new font.
    const int handle = CreateFontToHandle(face, size, thickness, type, charsetCode, edgeSize,
                                          italic, slot, check);
    // Spacing is put back only when the font was made again.
    if (IsValidFontHandle(handle)) SetFontHandleSpacing(spacing, handle);
  }
  return 0;
}

int StartFontSystem() {
  // Zeroes the slot table, the check counter and both cache settings; the default face stays
  // empty, so the default-face chain is used.
  fontState = FontSystemState{};
  DefaultFontSettings& d = fontState.defaults;
  d.type = kFontPlain;
  d.size = 16;
  d.thickness = 6;
  d.charsetCode = GetCharsetCode();
  d.edgeSize = 1;
  d.italic = 0;
  d.spacing = 0;
  ResetFontSystem();
  return 0;
}

// After the reset only the default font is left, and it is deleted too.
int EndFontSystem() {
  ResetFontSystem();
  DeleteFontHandle(fontState.defaultFont);
  fontState.defaultFont = -1;
  return 0;
}
