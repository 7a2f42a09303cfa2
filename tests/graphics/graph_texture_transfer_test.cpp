// Graph textures on Wine's Direct3D 9: where they live, their mip levels and
// DXT blocks, the repeated edge beyond a graph's used part, and changes of a
// graph's pixels that reach only the part they change.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/draw_state.h"
#include "graphics/graph_creation.h"
#include "graphics/graph_handles.h"
#include "graphics/graph_image.h"
#include "graphics/screen_settings.h"
#include "support/device_pixels.h"
#include "support/library_session.h"
#include "support/log_capture.h"
#include "support/pixel_formats.h"
#include "support/refusing_device_call.h"

namespace {

// An image owned by the test, whose pixels come from fn; extra levels of a
// mip chain follow the top one, packed, each filled with levelColor(level).
struct TestImage {
  std::vector<uint8_t> bytes;
  GraphImage image = {};
};

TestImage MakeImage(int width, int height, const std::function<uint32_t(int, int)>& fn,
                    int mipLevels = 0,
                    const std::function<uint32_t(int)>& levelColor = nullptr) {
  TestImage t;
  int w = width, h = height;
  const int levels = mipLevels < 1 ? 1 : mipLevels;
  for (int level = 0; level < levels; ++level) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t v = level == 0 ? fn(x, y) : levelColor(level);
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        t.bytes.insert(t.bytes.end(), b, b + 4);
      }
    }
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  t.image.format = X8R8G8B8Format();
  t.image.width = width;
  t.image.height = height;
  t.image.pitch = width * 4;
  t.image.pixels = t.bytes.data();
  t.image.mipLevels = mipLevels;
  return t;
}

uint32_t Uniform(uint32_t color, int, int) { return color; }

class GraphTextureTest : public ::testing::Test {
 protected:
  void Start(bool plainDevice) {
    GetDirect3DState().plainObjectOnly = plainDevice ? 1 : 0;
    LibraryOptions options;
    options.title = UniqueWindowTitle("GraphTextures");
    options.screenWidth = 640;
    options.screenHeight = 480;
    options.hardware = true;
    options.runWhileInactive = 1;
    session_ = std::make_unique<LibrarySession>(options);
    ASSERT_EQ(session_->result(), 0);
    ASSERT_EQ(GetScreenSettings().hardwareOn, 1);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    PaintFilledBox(0, 0, 640, 480, ComposeColorCode(0, 0, 0));
  }
  void SetUp() override { Start(false); }
  void TearDown() override {
    session_.reset();
    GetDirect3DState().plainObjectOnly = 0;
  }
  std::unique_ptr<LibrarySession> session_;
};

const GraphTexturePiece& FirstPiece(int graph) {
  return *GetGraphRecord(graph)->original->pieces;
}

int MakeDrawValidGraph(int width, int height) {
  SetDrawValidGraphCreateFlag(1);
  const int graph = CreateEmptyGraph(width, height, 0);
  SetDrawValidGraphCreateFlag(0);
  return graph;
}

// Draws into a render-target graph on the device, changes its right half
// through the graphics core, and shows it on the screen: the left half must
// still be what the device drew.
TEST_F(GraphTextureTest, ADrawValidGraphKeepsWhatTheDeviceDrewThroughALaterChange) {
  const uint32_t drawn = 0x0AC81E;
  const uint32_t red = 0xFA0A0A, blue = 0x1428F0, screenColor = 0x64C8B4;
  struct Case {
    const char* name;
    std::function<int(int graph, int rightHalf)> change;
    uint32_t changed;
  } const cases[] = {
      {"a fill of a graph on its right half",
       [&](int, int rightHalf) { return FillGraphWithColor(rightHalf, 250, 10, 10, 255); }, red},
      {"a transfer into its right half",
       [&](int graph, int) {
         TestImage image = MakeImage(32, 32, [&](int x, int y) { return Uniform(blue, x, y); });
         const IntRect source = {0, 0, 32, 32};
         return TransferGraphImageRectToGraph(nullptr, nullptr, nullptr, nullptr, 0, &source, 32,
                                              0, &image.image, nullptr, graph, 0);
       },
       blue},
      {"a copy of the screen into a graph on its right half",
       [&](int, int rightHalf) {
         PaintFilledBox(300, 300, 332, 332, ComposeColorCode(0x64, 0xC8, 0xB4));
         return CopyDrawScreenToGraph(300, 300, 332, 332, rightHalf);
       },
       screenColor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int graph = MakeDrawValidGraph(64, 32);
    ASSERT_NE(graph, -1);
    const int rightHalf = CreateDerivedGraph(32, 0, 32, 32, graph);
    ASSERT_NE(rightHalf, -1);
    ASSERT_EQ(SelectDrawTarget(graph), 0);
    PaintFilledBox(0, 0, 64, 32, ComposeColorCode(0x0A, 0xC8, 0x1E));
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(c.change(graph, rightHalf), 0);
    PaintFilledBox(100, 100, 164, 132, ComposeColorCode(0, 0, 0));
    ASSERT_EQ(PutGraph(100, 100, graph, 0), 0);
    const std::vector<uint32_t> shown = ReadTargetArea({100, 100, 164, 132});
    ASSERT_EQ(shown.size(), 64u * 32u);
    int wrongLeft = 0, wrongRight = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (x < 32) wrongLeft += shown[y * 64 + x] != drawn;
        else wrongRight += shown[y * 64 + x] != c.changed;
      }
    }
    EXPECT_EQ(wrongLeft, 0);
    EXPECT_EQ(wrongRight, 0);
    RemoveGraph(rightHalf, 0);
    RemoveGraph(graph, 0);
  }
}

// The device fills a render-target graph through its textures: the colour
// with its alpha, every texel of a piece the graph covers, the margin beyond
// its used part too. A graph that is no render target is refused and keeps
// its pixels.
TEST_F(GraphTextureTest, TheDeviceFillsRenderTargetGraphsWithColourAndAlphaAndRefusesOthers) {
  DrawStateRecord& state = GetDrawState();
  state.createDrawValidAlpha = 1;
  const int target = MakeDrawValidGraph(100, 20);
  state.createDrawValidAlpha = 0;
  ASSERT_NE(target, -1);
  ASSERT_EQ(GetGraphRecord(target)->original->alpha, 1);
  ASSERT_EQ(FillGraphWithColor(target, 200, 100, 50, 128), 0);
  int w = 0, h = 0;
  const std::vector<uint32_t> texels = ReadPieceLevel32(FirstPiece(target), 0, &w, &h);
  ASSERT_EQ(texels.size(), 128u * 32u);
  int wrong = 0;
  for (uint32_t texel : texels) wrong += texel != 0x80C86432u;
  EXPECT_EQ(wrong, 0);
  RemoveGraph(target, 0);

  TestImage image = MakeImage(16, 16, [](int x, int y) { return Uniform(0x305070u, x, y); });
  const int plain = CreateGraphFromGraphImagePair(&image.image, nullptr, 0, 0, 0);
  ASSERT_NE(plain, -1);
  EXPECT_EQ(FillGraphWithColor(plain, 200, 100, 50, 255), -1);
  ASSERT_EQ(PutGraph(10, 10, plain, 0), 0);
  EXPECT_EQ(ReadTargetPixel(17, 17), 0x305070u);
  RemoveGraph(plain, 0);
}

// Where a graph's texture lives: the device's managed pool unless a
// system-memory copy or a render target is wanted. An Ex device refuses
// managed textures, so there every texture keeps a copy.
TEST_F(GraphTextureTest, TexturesAreManagedUnlessACopyOrARenderTargetIsWanted) {
  struct Case {
    const char* name;
    bool plainDevice;
    int copySetting;
    bool drawValid;
    D3DPOOL pool;
    bool copy;
    bool renderTarget;
  } const cases[] = {
      {"plain device", true, 0, false, D3DPOOL_MANAGED, false, false},
      {"plain device, copy asked for", true, 1, false, D3DPOOL_DEFAULT, true, false},
      {"plain device, render target", true, 0, true, D3DPOOL_DEFAULT, false, true},
      {"Ex device", false, 0, false, D3DPOOL_DEFAULT, true, false},
      {"Ex device, render target", false, 0, true, D3DPOOL_DEFAULT, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    session_.reset();
    Start(c.plainDevice);
    ASSERT_EQ(GetDirect3DState().deviceEx != nullptr, !c.plainDevice);
    SetSystemMemoryCopyFlag(c.copySetting);
    int graph;
    if (c.drawValid) {
      graph = MakeDrawValidGraph(16, 16);
    } else {
      TestImage image = MakeImage(16, 16, [](int x, int y) { return 0x204060u + x * 4 + y; });
      graph = CreateGraphFromGraphImagePair(&image.image, nullptr, 0, 0, 0);
    }
    SetSystemMemoryCopyFlag(0);
    ASSERT_NE(graph, -1);
    const GraphTexturePiece& piece = FirstPiece(graph);
    D3DSURFACE_DESC desc = {};
    reinterpret_cast<IDirect3DTexture9*>(piece.texture)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, c.pool);
    EXPECT_EQ((desc.Usage & D3DUSAGE_RENDERTARGET) != 0, c.renderTarget);
    EXPECT_EQ(piece.stagingTexture != nullptr, c.copy);
    if (!c.drawValid) {
      // Whichever way, the pixels reach the device.
      ASSERT_EQ(PutGraph(10, 10, graph, 0), 0);
      EXPECT_EQ(ReadTargetPixel(13, 12), 0x204060u + 3 * 4 + 2);
    }
    if (!c.plainDevice) {
      // What the Ex device answers to a managed texture.
      IDirect3DTexture9* managed = nullptr;
      const HRESULT refused = GetDirect3DState().device->CreateTexture(
          16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr);
      EXPECT_LT(refused, 0);
      RecordProperty("ExManagedTextureResult", static_cast<int>(refused));
      if (managed) managed->Release();
    }
  }
}

// A graph keeps the mip levels its image brings, with the transparent
// colour keyed out of every level as out of the top one; without levels of
// its own they are built by halving the top level, each pixel the mean of
// four.
TEST_F(GraphTextureTest, MipLevelsComeFromTheImageOrAreBuiltByHalving) {
  // The middle level is all transparent colour: a minified draw must show
  // nothing there, so its texels have alpha 0 as the top level's would.
  const uint32_t key = 0x102030;
  ASSERT_EQ(SetGraphTransColor(0x10, 0x20, 0x30), 0);
  struct Level {
    uint32_t color;
    uint32_t texel;
  } const levels[] = {{0x708090, 0xFF708090}, {key, 0x00102030}, {0x405060, 0xFF405060}};
  TestImage mipped = MakeImage(
      8, 8, [&](int, int) { return levels[0].color; }, 3,
      [&](int level) { return levels[level].color; });
  const int graph = CreateGraphFromGraphImagePair(&mipped.image, nullptr, 0, 0, 0);
  ASSERT_EQ(SetGraphTransColor(0, 0, 0), 0);
  ASSERT_NE(graph, -1);
  ASSERT_EQ(GetGraphRecord(graph)->original->alphaTest, 1);
  const GraphTexturePiece& piece = FirstPiece(graph);
  ASSERT_EQ(reinterpret_cast<IDirect3DTexture9*>(piece.texture)->GetLevelCount(), 3u);
  for (int level = 0; level <= 2; ++level) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ReadPieceLevel32(piece, level, &w, &h);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w * h)) << level;
    EXPECT_EQ(w, 8 >> level);
    for (uint32_t p : pixels) EXPECT_EQ(p, levels[level].texel) << "level " << level;
  }
  // A chequerboard of 40 and 240 without levels of its own: each level
  // below is grey 140.
  TestImage board = MakeImage(8, 8, [](int x, int y) {
    return (x + y) % 2 ? 0xF0F0F0u : 0x282828u;
  });
  ASSERT_EQ(UpdateGraphFromGraphImage(&board.image, graph), 0);
  for (int level = 1; level <= 2; ++level) {
    int w = 0, h = 0;
    const std::vector<uint32_t> pixels = ReadPieceLevel32(piece, level, &w, &h);
    ASSERT_FALSE(pixels.empty());
    for (uint32_t p : pixels) EXPECT_EQ(p, 0xFF8C8C8Cu) << level;
  }
  // No levels of its own and no mip setting: one level.
  const int plain = CreateGraphFromGraphImagePair(&board.image, nullptr, 0, 0, 0);
  EXPECT_EQ(reinterpret_cast<IDirect3DTexture9*>(FirstPiece(plain).texture)->GetLevelCount(), 1u);
}

// Levels in a layout narrower than the graph's own hold the transparent
// colour with each channel cut to their widths (0x102030 in R5G6B5 is
// red 2, green 8, blue 6): those texels are keyed out too, and a level's
// spare bits do not hide the key.
TEST_F(GraphTextureTest, OwnLevelsInAnotherLayoutAreKeyedOnTheirColourBits) {
  ASSERT_EQ(SetGraphTransColor(0x10, 0x20, 0x30), 0);
  struct Case {
    const char* name;
    ColorFormat format;
    uint32_t other, key;
  } const cases[] = {
      {"R5G6B5", R5G6B5Format(), 0x4A69, 2u << 11 | 8u << 5 | 6u},
      {"R8G8B8", R8G8B8Format(), 0x708090, 0x102030},
      {"X8R8G8B8 with its spare byte set", X8R8G8B8Format(), 0xFF708090, 0xFF102030},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bpp = c.format.bytesPerPixel;
    // Levels 8 x 8, 4 x 4 and 2 x 2: the top and the last of another
    // colour, the middle one all transparent colour.
    std::vector<uint8_t> bytes;
    for (int level = 0; level < 3; ++level) {
      const uint32_t raw = level == 1 ? c.key : c.other;
      for (int i = 0; i < (8 >> level) * (8 >> level); ++i)
        for (int b = 0; b < bpp; ++b) bytes.push_back(static_cast<uint8_t>(raw >> (8 * b)));
    }
    GraphImage image = {};
    image.format = c.format;
    image.width = image.height = 8;
    image.pitch = 8 * bpp;
    image.pixels = bytes.data();
    image.mipLevels = 3;
    const int graph = CreateGraphFromGraphImagePair(&image, nullptr, 0, 0, 0);
    ASSERT_NE(graph, -1);
    ASSERT_EQ(GetGraphRecord(graph)->original->alphaTest, 1);
    const GraphTexturePiece& piece = FirstPiece(graph);
    for (int level = 0; level < 3; ++level) {
      int w = 0, h = 0;
      const std::vector<uint32_t> texels = ReadPieceLevel32(piece, level, &w, &h);
      ASSERT_EQ(texels.size(), static_cast<size_t>(w * h)) << level;
      const uint32_t alpha = level == 1 ? 0x00 : 0xFF;
      for (uint32_t t : texels) EXPECT_EQ(t >> 24, alpha) << "level " << level;
    }
    RemoveGraph(graph, 0);
  }
  ASSERT_EQ(SetGraphTransColor(0, 0, 0), 0);
}

// DXT1 blocks of an 8 x 8 image with a 4 x 4 level: two colours per block,
// every texel index 0 or 1 in a pattern of its own.
std::vector<uint8_t> Dxt1Blocks() {
  std::vector<uint8_t> blocks;
  const uint16_t colors[5][2] = {
      {0xF800, 0x001F}, {0x07E0, 0xF81F}, {0xFFE0, 0x0010}, {0x8410, 0x0400}, {0x7BEF, 0xF800}};
  for (int b = 0; b < 5; ++b) {
    // colour 0 > colour 1 keeps the four-colour mode.
    const uint16_t c0 = colors[b][0] > colors[b][1] ? colors[b][0] : colors[b][1];
    const uint16_t c1 = colors[b][0] > colors[b][1] ? colors[b][1] : colors[b][0];
    const uint32_t indices = 0x11445500u * (b + 1) ^ 0x0F0F0F0Fu;
    blocks.push_back(c0 & 0xFF);
    blocks.push_back(c0 >> 8);
    blocks.push_back(c1 & 0xFF);
    blocks.push_back(c1 >> 8);
    for (int i = 0; i < 4; ++i) blocks.push_back(indices >> (8 * i) & 0xFF);
  }
  return blocks;
}

TEST_F(GraphTextureTest, ADxtImageReachesItsTextureBlockForBlockWithItsLevels) {
  if (GetDirect3DState().textureFormats[6] != D3DFMT_DXT1) {
    GTEST_SKIP() << "the device has no DXT1 textures";
  }
  std::vector<uint8_t> blocks = Dxt1Blocks();
  GraphImage image = {};
  SetColorFormatARGB8(&image.format);
  image.format.colorBits = 4;
  image.format.compression = kCompressionDxt1;
  image.width = 8;
  image.height = 8;
  image.pixels = blocks.data();
  image.mipLevels = 2;
  const int graph = CreateGraphFromGraphImagePair(&image, nullptr, 0, 0, 0);
  ASSERT_NE(graph, -1);
  const GraphOriginalImage& original = *GetGraphRecord(graph)->original;
  EXPECT_EQ(original.dxtCode, 1);
  EXPECT_EQ(original.formatIndex, 6);
  const GraphTexturePiece& piece = FirstPiece(graph);
  int w = 0, h = 0, rowBytes = 0;
  const std::vector<uint8_t> top = ReadPieceLevel(piece, 0, &w, &h, &rowBytes);
  EXPECT_EQ(top, std::vector<uint8_t>(blocks.begin(), blocks.begin() + 32));
  const std::vector<uint8_t> second = ReadPieceLevel(piece, 1, &w, &h, &rowBytes);
  EXPECT_EQ(second, std::vector<uint8_t>(blocks.begin() + 32, blocks.end()));
  // The device decodes the blocks as the library's own decoder does.
  GraphImage decoded = image;
  decoded.pixels = AllocGraphImageMemory(32);
  std::memcpy(decoded.pixels, blocks.data(), 32);
  decoded.mipLevels = 0;
  ASSERT_EQ(DecompressDxtGraphImage(&decoded), 0);
  ASSERT_EQ(PutGraph(20, 20, graph, 0), 0);
  const std::vector<uint32_t> shown = ReadTargetArea({20, 20, 28, 28});
  ASSERT_EQ(shown.size(), 64u);
  int farOff = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      uint32_t want;
      std::memcpy(&want, static_cast<const uint8_t*>(decoded.pixels) + y * decoded.pitch + 4 * x,
                  4);
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>(shown[y * 8 + x] >> shift & 0xFF) -
                      static_cast<int>(want >> shift & 0xFF);
        // Interpolated DXT colours may round either way.
        farOff += d > 8 || d < -8;
      }
    }
  }
  EXPECT_EQ(farOff, 0);
  FreeGraphImage(&decoded);
  // Pixels of a plain image cannot go into DXT blocks.
  TestImage plain = MakeImage(8, 8, [](int x, int y) { return Uniform(0x123456u, x, y); });
  LogCapture log;
  EXPECT_EQ(UpdateGraphFromGraphImage(&plain.image, graph), -1);
  EXPECT_NE(log.Read().find(
                "DXTフォーマットのテクスチャに標準形式のイメージを転送することはできません\r\n"),
            std::string::npos);
}

// A graph 100 x 20 lies in a 128 x 32 texture: filtered samples at its right
// and bottom edge reach the column and row beyond, which repeat the last
// ones instead of showing the empty margin.
TEST_F(GraphTextureTest, ABilinearStretchShowsNoFringeAtANonPowerOfTwoEdge) {
  const uint32_t color = 0xC86432;
  struct Case {
    const char* name;
    bool drawValid;
  } const cases[] = {{"a loaded graph", false}, {"a render-target graph", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestImage image = MakeImage(100, 20, [&](int x, int y) { return Uniform(color, x, y); });
    int graph;
    if (c.drawValid) {
      graph = MakeDrawValidGraph(100, 20);
      ASSERT_EQ(UpdateGraphFromGraphImage(&image.image, graph), 0);
    } else {
      graph = CreateGraphFromGraphImagePair(&image.image, nullptr, 0, 0, 0);
    }
    ASSERT_NE(graph, -1);
    ASSERT_EQ(FirstPiece(graph).textureWidth, 128);
    ASSERT_EQ(FirstPiece(graph).textureHeight, 32);
    PaintFilledBox(0, 0, 300, 60, ComposeColorCode(0, 0, 0));
    SetDrawFilterMode(1);
    ASSERT_EQ(PutGraphStretched(0, 0, 300, 60, graph, 0), 0);
    SetDrawFilterMode(0);
    const std::vector<uint32_t> shown = ReadTargetArea({0, 0, 300, 60});
    ASSERT_EQ(shown.size(), 300u * 60u);
    int fringe = 0;
    for (uint32_t p : shown) fringe += p != color;
    EXPECT_EQ(fringe, 0);
    RemoveGraph(graph, 0);
  }
}

// A texture that cannot be locked refuses the transfer with a log line: the
// top level, or a mip level below it.
TEST_F(GraphTextureTest, ALockedTextureRefusesTheTransferWithItsLogLine) {
  auto levelColor = [](int) { return 0x102030u; };
  TestImage mipped =
      MakeImage(16, 16, [](int x, int y) { return Uniform(0x708090u, x, y); }, 2, levelColor);
  const int graph = CreateGraphFromGraphImagePair(&mipped.image, nullptr, 0, 0, 0);
  ASSERT_NE(graph, -1);
  const GraphTexturePiece& piece = FirstPiece(graph);
  auto* written = reinterpret_cast<IDirect3DTexture9*>(piece.stagingTexture ? piece.stagingTexture
                                                                       : piece.texture);
  struct Case {
    UINT level;
    const char* text;
  } const cases[] = {{0, "テクスチャのロックに失敗しました\r\n"},
                     {1, "ミップマップテクスチャのロックに失敗しました\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(written->LockRect(c.level, &locked, nullptr, 0), D3D_OK);
    LogCapture log;
    EXPECT_EQ(UpdateGraphFromGraphImage(&mipped.image, graph), -1);
    written->UnlockRect(c.level);
    EXPECT_NE(log.Read().find(c.text), std::string::npos);
  }
  EXPECT_EQ(UpdateGraphFromGraphImage(&mipped.image, graph), 0);
}

// A render-target graph takes a transfer through a surface in system memory
// copied onto its texture; a device that refuses the surface or the copy
// refuses the transfer, with a log line for each.
TEST_F(GraphTextureTest, ARenderTargetTransferTheDeviceRefusesGivesItsLogLine) {
  const int graph = MakeDrawValidGraph(16, 16);
  ASSERT_NE(graph, -1);
  TestImage image = MakeImage(16, 16, [](int x, int y) { return Uniform(0x1428F0u, x, y); });
  struct Case {
    RefusingDeviceCall::Call call;
    const char* text;
  } const cases[] = {
      {RefusingDeviceCall::kCreateOffscreenPlainSurface,
       "画像転送用のシステムメモリテクスチャの作成に失敗しました\r\n"},
      {RefusingDeviceCall::kUpdateSurface, "描画可能テクスチャへの画像の転送に失敗しました\r\n"},
  };
  const Direct3DState& state = GetDirect3DState();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture log;
    {
      RefusingDeviceCall refusal(state.device, state.deviceEx != nullptr, c.call);
      EXPECT_EQ(UpdateGraphFromGraphImage(&image.image, graph), -1);
    }
    EXPECT_NE(log.Read().find(c.text), std::string::npos);
  }
  // The device that takes the calls again takes the transfer.
  ASSERT_EQ(UpdateGraphFromGraphImage(&image.image, graph), 0);
  ASSERT_EQ(PutGraph(10, 10, graph, 0), 0);
  EXPECT_EQ(ReadTargetPixel(17, 17), 0x1428F0u);
  RemoveGraph(graph, 0);
}

// On a 16-bit screen a graph with alpha still gets 32 bits, unless the
// graph's depth is set; one without alpha keeps the screen's bits in its
// pixels, but its texture, keyed by an alpha test, takes the 32-bit
// alpha-test format so that no bit of the pixels' 6-bit green is lost.
TEST_F(GraphTextureTest, AlphaGraphsOnASixteenBitScreenGetThirtyTwoBits) {
  struct Case {
    const char* name;
    bool alpha;
    int createBits;
    int colorBits;
    int formatIndex;
    int softColorType;
  } const cases[] = {
      {"alpha", true, 0, 32, 3, kSoftImgColor32},
      {"alpha, 16 bits asked for", true, 16, 16, 2, kSoftImgColor16},
      {"no alpha: the screen's bits, alpha test", false, 0, 32, 5, kSoftImgColor16},
      {"no alpha, 16 bits asked for", false, 16, 16, 4, kSoftImgColor16},
  };
  ScreenSettings& screen = GetScreenSettings();
  const int bits = screen.colorBits;
  screen.colorBits = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestImage image = MakeImage(8, 8, [](int x, int y) { return 0x80102030u + x + y; });
    if (c.alpha) image.image.format = A8R8G8B8Format();
    SetGraphCreateColorBits(c.createBits);
    const int graph = CreateGraphFromGraphImagePair(&image.image, nullptr, 0, 0, 0);
    SetGraphCreateColorBits(0);
    ASSERT_NE(graph, -1);
    const GraphOriginalImage& original = *GetGraphRecord(graph)->original;
    EXPECT_EQ(original.colorBits, c.colorBits);
    EXPECT_EQ(original.formatIndex, c.formatIndex);
    EXPECT_EQ(original.image.body->colorType, c.softColorType);
    RemoveGraph(graph, 0);
  }
  screen.colorBits = bits;
}

}  // namespace
