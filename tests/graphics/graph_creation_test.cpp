/*
 * Tests how the graphics core creates graphs: from picture files and in-memory file images, cut
 * into pieces, filled, written from image rectangles, copied from the screen, and reloaded. Each
 * test runs in a started library session. It writes fixture files with WriteFileBytes, makes
 * graphs through the library calls, then checks their records through GetGraphRecord and their
 * pixels through GraphPixel. Expected colours come from Gradient, which packs the same channels
 * GradientPng writes, so a pixel can be compared with the source at any offset. GraphLiveCount
 * taken before and after a call shows that a refused call leaves no graph behind.
 */
#include "graphics/graph_creation.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/draw_state.h"
#include "graphics/graph_handles.h"
#include "graphics/screen_images.h"
#include "support/image_fixtures.h"
#include "support/library_session.h"
#include "support/log_capture.h"

namespace {

class GraphCreationTest : public StartedLibraryTest {};

// Reads the 32-bit pixel at (x, y) as four bytes per pixel, with rows pitch bytes apart. x and y
// must lie inside the image.
uint32_t At(const SOFTIMG& image, int x, int y) {
  uint32_t v;
  std::memcpy(&v, image.pixels + y * image.body->pitch + x * 4, 4);
  return v;
}

// Reads the graph's view image, the pixels the library keeps for the graph, not any device
// texture.
uint32_t GraphPixel(int graph, int x, int y) { return At(GetGraphRecord(graph)->view, x, y); }

// A width x height RGB PNG whose pixel (x, y) is (x * 16, y * 16, 0x40).
Bytes GradientPng(int width, int height) {
  PngFixture png;
  png.width = width;
  png.height = height;
  png.colorType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      png.rows.push_back(static_cast<uint8_t>(x * 16));
      png.rows.push_back(static_cast<uint8_t>(y * 16));
      png.rows.push_back(0x40);
    }
  }
  return EncodePng(png);
}

// Packs the colour GradientPng gives (x, y) as 0x00RRGGBB; for example, (2, 1) gives 0x201040. The
// two agree only while x and y stay below 16, since GradientPng casts each channel to a byte.
uint32_t Gradient(int x, int y) {
  return static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 16) << 8 | 0x40;
}

// A grey PNG whose every pixel is the given level, as an alpha file.
Bytes GreyPng(int width, int height, uint8_t level) {
  PngFixture png;
  png.width = width;
  png.height = height;
  png.colorType = PNG_COLOR_TYPE_GRAY;
  // A grey PNG has one byte per pixel, so the rows are packed as width x height bytes with no
  // padding.
  png.rows.assign(static_cast<size_t>(width) * height, level);
  return EncodePng(png);
}

TEST_F(GraphCreationTest, GraphFromFileTakesItsAlphaFromTheSecondFile) {
  WriteFileBytes("pics\\sprite.png", GradientPng(4, 3));
  WriteFileBytes("pics\\sprite_a.png", GreyPng(4, 3, 0x80));
  WriteFileBytes("pics\\plain.png", GradientPng(4, 3));
  const int withAlpha = CreateGraphFromFile("pics\\sprite.png", 0);
  const int plain = CreateGraphFromFile("pics\\plain.png", 0);
  ASSERT_GE(withAlpha, 0);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(GetGraphRecord(withAlpha)->original->alpha, 1);
  EXPECT_EQ(GetGraphRecord(plain)->original->alpha, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      // The grey level 0x80 of the second file becomes the alpha byte, while the colour stays the
      // gradient of the first file.
      EXPECT_EQ(GraphPixel(withAlpha, x, y), 0x80000000u | Gradient(x, y)) << x << "," << y;
      // Only the colour of the graph without alpha is checked, not its top byte.
      EXPECT_EQ(GraphPixel(plain, x, y) & 0xFFFFFF, Gradient(x, y)) << x << "," << y;
    }
  }
  // The recorded path may hold more than the name passed in, so only containment is checked.
  ASSERT_NE(GetGraphRecord(plain)->sourceFile, nullptr);
  EXPECT_NE(std::string(GetGraphRecord(plain)->sourceFile->path).find("pics\\plain.png"),
            std::string::npos);
}

TEST_F(GraphCreationTest, MissingAndUnreadableFilesAreLoggedAndRefused) {
  WriteFileBytes("junk.png", {1, 2, 3, 4, 5});
  const int live = GraphLiveCount();
  LogCapture log;
  EXPECT_EQ(CreateGraphFromFile("nowhere.png", 0), -1);
  EXPECT_EQ(CreateGraphFromFile("junk.png", 0), -1);
  // The slots are prefilled with -7 so that a refused call can be seen to have written nothing
  // into them.
  int handles[2] = {-7, -7};
  EXPECT_EQ(CreateDivGraphFromFile("nowhere.png", 2, 2, 1, 1, 1, handles, 0), -1);
  EXPECT_EQ(handles[0], -7);
  const std::string text = log.Read();
  EXPECT_NE(text.find("グラフィックファイル nowhere.png がありません"), std::string::npos) << text;
  // An existing file that no loader reads is tried as a movie.
  EXPECT_NE(text.find("右記のグラフィックファイルのロードに失敗しました：junk.png \r\n"),
            std::string::npos);
  EXPECT_NE(text.find("右記のグラフィックファイルのロードに失敗しました：nowhere.png"),
            std::string::npos);
  // None of the refused calls leaves a graph alive.
  EXPECT_EQ(GraphLiveCount(), live);
}

TEST_F(GraphCreationTest, DividedPictureMakesPiecesRowByRowAndDropsTheWhole) {
  WriteFileBytes("div.png", GradientPng(9, 4));
  int handles[5] = {};
  const int live = GraphLiveCount();
  // 5 pieces, 3 across and 2 down, each 3 x 2, cut from a 9 x 4 picture. They are taken row by
  // row, so piece 3 starts at (0, 2).
  ASSERT_EQ(CreateDivGraphFromFile("div.png", 5, 3, 2, 3, 2, handles, 0), 0);
  EXPECT_EQ(GraphLiveCount(), live + 5);
  const int origins[5][2] = {{0, 0}, {3, 0}, {6, 0}, {0, 2}, {3, 2}};
  const GraphOriginalImage* shared = GetGraphRecord(handles[0])->original;
  // All pieces share one original image, counted once per piece.
  EXPECT_EQ(shared->referenceCount, 5);
  for (int i = 0; i < 5; ++i) {
    const GraphRecord* piece = GetGraphRecord(handles[i]);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->original, shared);
    EXPECT_EQ(piece->width, 3);
    EXPECT_EQ(piece->height, 2);
    // Pixel (1, 1) of a piece is its origin plus one. For piece 4 at (3, 2), that is picture pixel
    // (4, 3).
    EXPECT_EQ(GraphPixel(handles[i], 1, 1) & 0xFFFFFF,
              Gradient(origins[i][0] + 1, origins[i][1] + 1))
        << i;
    // Each piece has a file record of its own.
    ASSERT_NE(piece->sourceFile, nullptr);
    EXPECT_EQ(piece->sourceFile->referenceCount, 1);
  }
  // Deleting one piece keeps the original for the others.
  RemoveGraph(handles[0], 0);
  // Removing one piece drops the shared count by one. The other pieces still read the original.
  EXPECT_EQ(shared->referenceCount, 4);
  // Pixel (0, 0) of piece 4 is picture pixel (3, 2), its origin.
  EXPECT_EQ(GraphPixel(handles[4], 0, 0) & 0xFFFFFF, Gradient(3, 2));
}

TEST_F(GraphCreationTest, DividedPictureIsAllOrNothing) {
  WriteFileBytes("small.png", GradientPng(4, 4));
  int handles[4] = {-7, -7, -7, -7};
  const int live = GraphLiveCount();
  LogCapture log;
  // The third piece would start at x 4, outside the picture.
  EXPECT_EQ(CreateDivGraphFromFile("small.png", 4, 4, 1, 2, 2, handles, 0), -1);
  // The pieces made before the failing one are gone too: the live count is unchanged.
  EXPECT_EQ(GraphLiveCount(), live);
  EXPECT_NE(log.Read().find("グラフィックの分割に失敗しました in CreateDivGraphFromGraphImage"),
            std::string::npos);
}

TEST_F(GraphCreationTest, MorePiecesThanTheGridHoldsAreRefusedTouchingNothing) {
  WriteFileBytes("grid.png", GradientPng(6, 4));
  const int other = CreateEmptyGraph(2, 2, 0);
  ASSERT_GE(other, 0);
  const int before = GraphLiveCount();
  // A grid of 3 x 1 cannot give 4 pieces; the fourth slot holds a live graph.
  int handles[4] = {-7, -7, -7, other};
  // The request is refused before any slot is written, so the live graph in the fourth slot keeps
  // its handle and record.
  EXPECT_EQ(CreateDivGraphFromFile("grid.png", 4, 3, 1, 2, 2, handles, 0), -1);
  EXPECT_EQ(handles[0], -7);
  EXPECT_EQ(handles[2], -7);
  EXPECT_EQ(handles[3], other);
  EXPECT_EQ(GraphLiveCount(), before);
  EXPECT_EQ(GetGraphRecord(other)->sourceFile, nullptr);
  // A negative or zero count of columns or rows is refused as well.
  for (auto grid : {std::pair<int, int>{-1, -1}, {0, 5}, {2, -3}}) {
    EXPECT_EQ(CreateDivGraphFromFile("grid.png", 1, grid.first, grid.second, 2, 2, handles, 0),
              -1);
  }
  EXPECT_EQ(GraphLiveCount(), before);
  // As many pieces as the grid holds still work.
  EXPECT_EQ(CreateDivGraphFromFile("grid.png", 3, 3, 1, 2, 2, handles, 0), 0);
  EXPECT_EQ(handles[3], other);
}

TEST_F(GraphCreationTest, FillingAGraphRunsLikeAFillUnderTheDrawingState) {
  const int graph = CreateEmptyGraph(6, 4, 0);
  ASSERT_GE(graph, 0);
  // Channels clamp to 0..255; the alpha is not used.
  ASSERT_EQ(FillGraphWithColor(graph, 300, -5, 128, 7), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GraphPixel(graph, x, y) & 0xFFFFFF, 0xFF0080u);
  }
  // The draw area of the current target cuts it, bright and blending apply.
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  // The clip rectangle (2, 1)-(4, 3) covers x 2..3 and y 1..2. The pixels at 182 to 184 lie just
  // outside it.
  ASSERT_EQ(SetDrawClipRect(2, 1, 4, 3), 0);
  // With red's brightness at 128, the red channel of the fill is 0 x 128 >> 8 = 0, so red stays
  // 0xFF under the addition.
  SetBrightRGB(128, 255, 255);
  SetBlendModeAndParam(2, 255);
  ASSERT_EQ(FillGraphWithColor(graph, 0, 0x40, 0x10, 255), 0);
  // A fill's one colour is scaled as c x b >> 8: green 0x40 -> 0x3F, blue
  // 0x10 -> 0x0F; added to (0xFF, 0x00, 0x80).
  EXPECT_EQ(GraphPixel(graph, 2, 1) & 0xFFFFFF, 0xFF3F8Fu);
  EXPECT_EQ(GraphPixel(graph, 3, 2) & 0xFFFFFF, 0xFF3F8Fu);
  EXPECT_EQ(GraphPixel(graph, 1, 1) & 0xFFFFFF, 0xFF0080u);
  EXPECT_EQ(GraphPixel(graph, 4, 2) & 0xFFFFFF, 0xFF0080u);
  EXPECT_EQ(GraphPixel(graph, 2, 3) & 0xFFFFFF, 0xFF0080u);
  SetBlendModeAndParam(0, 0);
  SetBrightRGB(255, 255, 255);
  // A handle that names no graph is refused, and so is the handle of a removed graph.
  EXPECT_EQ(FillGraphWithColor(0x12345, 1, 2, 3, 4), -1);
  RemoveGraph(graph, 0);
  EXPECT_EQ(FillGraphWithColor(graph, 1, 2, 3, 4), -1);
}

TEST_F(GraphCreationTest, ARectangleOfAnImageGoesToAPointInsideTheGraph) {
  GraphImage image = {};
  ASSERT_EQ(AllocGraphImageXRGB8(5, 4, &image), 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) SetGraphImagePixel(&image, x, y, x * 16, y * 16, 0x40, 255);
  }
  const int graph = CreateEmptyGraph(6, 6, 0);
  ASSERT_GE(graph, 0);
  // The grey background shows every pixel the transfer did not write.
  FillSoftImgRaw(&GetGraphRecord(graph)->view, nullptr, 0xFF777777);
  struct Case {
    IntRect source;
    int destX, destY;
  } const cases[] = {
      {{1, 2, 4, 4}, 2, 1},  // 3 x 2 pixels from (1, 2) to (2, 1)
      {{0, 0, 5, 4}, 4, 3},  // cut at the graph's right and bottom edges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.destX << "," << c.destY);
    FillSoftImgRaw(&GetGraphRecord(graph)->view, nullptr, 0xFF777777);
    ASSERT_EQ(TransferGraphImageRectToGraph(nullptr, nullptr, nullptr, "rect.png", 0, &c.source,
                                            c.destX, c.destY, &image, nullptr, graph, 0),
              0);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 6; ++x) {
        // Maps a graph pixel back to the image: the source is offset by the rectangle's left and
        // top minus the destination point.
        const int sx = c.source.left + x - c.destX;
        const int sy = c.source.top + y - c.destY;
        // In the second case the 5 x 4 rectangle at (4, 3) keeps only 2 columns (x 4..5) and 3
        // rows (y 3..5) of the 6 x 6 graph.
        const bool inside = x >= c.destX && y >= c.destY && sx < c.source.right &&
                            sy < c.source.bottom;
        EXPECT_EQ(GraphPixel(graph, x, y) & 0xFFFFFF, inside ? Gradient(sx, sy) : 0x777777u)
            << x << "," << y;
      }
    }
    // A reload reads the file at the place the rectangle came from.
    const GraphRecord* record = GetGraphRecord(graph);
    // The recorded file position can be negative. In the first case it is (1 - 2, 2 - 1) = (-1,
    // 1), so a reload puts picture pixel (1, 2) at graph pixel (2, 1).
    EXPECT_EQ(record->fileX, c.source.left - c.destX);
    EXPECT_EQ(record->fileY, c.source.top - c.destY);
    ASSERT_NE(record->sourceFile, nullptr);
    const std::string path = record->sourceFile->path;
    EXPECT_EQ(path.substr(path.size() - 9), "\\rect.png") << path;
  }
  const IntRect some = {0, 0, 2, 2};
  // Refused without a source rectangle, with a negative destination, or with a handle that names
  // no graph.
  EXPECT_EQ(TransferGraphImageRectToGraph(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0, 0,
                                          &image, nullptr, graph, 0),
            -1);
  EXPECT_EQ(TransferGraphImageRectToGraph(nullptr, nullptr, nullptr, nullptr, 0, &some, -1, 0,
                                          &image, nullptr, graph, 0),
            -1);
  EXPECT_EQ(TransferGraphImageRectToGraph(nullptr, nullptr, nullptr, nullptr, 0, &some, 0, 0,
                                          &image, nullptr, 0x7001, 0),
            -1);
  FreeGraphImage(&image);
  RemoveGraph(graph, 0);
}

TEST_F(GraphCreationTest, GraphFromImageInMemoryAndItsUpdates) {
  const Bytes file = GradientPng(5, 2);
  const int graph = CreateGraphFromFileImage(file.data(), static_cast<int>(file.size()), nullptr,
                                             0, 0, 1);
  ASSERT_GE(graph, 0);
  // Mirrored: the rightmost column first. No source file is recorded.
  EXPECT_EQ(GraphPixel(graph, 0, 1) & 0xFFFFFF, Gradient(4, 1));
  EXPECT_EQ(GetGraphRecord(graph)->sourceFile, nullptr);

  ScopedImage narrow;
  ASSERT_EQ(AllocGraphImageXRGB8(4, 2, narrow.get()), 0);
  std::memset(narrow->pixels, 0x11, static_cast<size_t>(narrow->pitch) * 2);
  // A 4-wide image does not match the 5-wide graph. It is refused, and the graph's pixels stay as
  // they were.
  EXPECT_EQ(UpdateGraphFromGraphImage(narrow.get(), graph), -1);
  EXPECT_EQ(GraphPixel(graph, 0, 1) & 0xFFFFFF, Gradient(4, 1));

  const Bytes other = GreyPng(5, 2, 0x33);
  ASSERT_EQ(UpdateGraphFromFileImage(other.data(), static_cast<int>(other.size()), graph, nullptr,
                                     0, 0, 0),
            0);
  // The grey file image replaces the gradient; it is not mirrored.
  EXPECT_EQ(GraphPixel(graph, 4, 1) & 0xFFFFFF, 0x333333u);
  // Bytes that no loader reads give -1.
  EXPECT_EQ(CreateGraphFromFileImage("nonsense", 8, nullptr, 0, 0, 0), -1);
}

TEST_F(GraphCreationTest, TransparentColourAndItsSwitch) {
  // Transfers of an image into a graph with alpha turn the transparent
  // colour into alpha 0 unless the switch is off.
  SetEmptyGraphAlphaFlag(1);
  const int on = CreateEmptyGraph(2, 1, 0);
  EnableGraphTransColor(0);
  const int off = CreateEmptyGraph(2, 1, 0);
  SetEmptyGraphAlphaFlag(0);
  ScopedImage image;
  ASSERT_EQ(AllocGraphImageXRGB8(2, 1, image.get()), 0);
  const uint32_t pixels[2] = {0x000000, 0x102030};  // black is the transparent colour
  std::memcpy(image->pixels, pixels, sizeof pixels);
  EnableGraphTransColor(1);
  // The switch is on for this transfer and off for the next.
  ASSERT_EQ(UpdateGraphFromGraphImage(image.get(), on), 0);
  EnableGraphTransColor(0);
  ASSERT_EQ(UpdateGraphFromGraphImage(image.get(), off), 0);
  EXPECT_EQ(GraphPixel(on, 0, 0) >> 24, 0u);
  // With the switch off, black stays opaque.
  EXPECT_EQ(GraphPixel(off, 0, 0) >> 24, 0xFFu);
  EXPECT_EQ(GraphPixel(on, 1, 0), 0xFF102030u);
}

TEST_F(GraphCreationTest, BlockCompressedImageBecomesAPlainGraph) {
  Dds dds;
  dds.fourCc = FourCc("DXT1");
  dds.width = 4;
  dds.height = 4;
  // Both block colours are 0x001F, pure blue in 5-6-5 bits, and every index is 0, so all 16 pixels
  // are blue.
  dds.data = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};  // all blue
  const Bytes file = dds.File();
  const int graph = CreateGraphFromFileImage(file.data(), static_cast<int>(file.size()), nullptr,
                                             0, 0, 0);
  ASSERT_GE(graph, 0);
  EXPECT_EQ(GraphPixel(graph, 3, 3) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GraphCreationTest, ScreenCopyNeedsAGraphOfExactlyTheRectangle) {
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  SOFTIMG* screen = GetPrimaryScreenSoftImg();
  const IntRect block = {10, 20, 14, 23};
  // The block covers the 4 x 3 pixels from (10, 20) up to (14, 23), so it matches the graph made
  // next.
  FillSoftImgRaw(screen, &block, 0xFFABCDEF);
  const int exact = CreateEmptyGraph(4, 3, 0);
  const int wrong = CreateEmptyGraph(320, 240, 0);
  EXPECT_EQ(CopyDrawScreenToGraph(10, 20, 14, 23, exact), 0);
  EXPECT_EQ(GraphPixel(exact, 3, 2), 0xFFABCDEFu);
  // The rectangle's size must equal the graph's.
  EXPECT_EQ(CopyDrawScreenToGraph(10, 20, 14, 23, wrong), -1);
  // 320 x 240 matches the large graph, while 321 wide reaches past the screen and is refused.
  EXPECT_EQ(CopyDrawScreenToGraph(0, 0, 320, 240, wrong), 0);
  EXPECT_EQ(CopyDrawScreenToGraph(0, 0, 321, 240, wrong), -1);
  // A rectangle of zero width is refused.
  EXPECT_EQ(CopyDrawScreenToGraph(5, 5, 5, 8, exact), -1);
  // From a graph target the graph is the source.
  ASSERT_EQ(SelectDrawTarget(exact), 0);
  const int corner = CreateEmptyGraph(1, 1, 0);
  // With the 4 x 3 graph as target, (3, 2) is its last pixel, which holds the copied block colour.
  EXPECT_EQ(CopyDrawScreenToGraph(3, 2, 4, 3, corner), 0);
  EXPECT_EQ(GraphPixel(corner, 0, 0), 0xFFABCDEFu);
  // A 10 x 10 rectangle does not fit inside the 4 x 3 target graph.
  EXPECT_EQ(CopyDrawScreenToGraph(0, 0, 10, 10, wrong), -1);
}

TEST_F(GraphCreationTest, ReloadFillsFileGraphsAgainReadingEachFileOnce) {
  WriteFileBytes("reload.png", GradientPng(6, 2));
  int pieces[3] = {};
  // Three 2 x 2 pieces from a 6 x 2 picture, at x 0, 2 and 4.
  ASSERT_EQ(CreateDivGraphFromFile("reload.png", 3, 3, 1, 2, 2, pieces, 0), 0);
  // The third argument mirrors the picture, so graph column 0 comes from picture column 5.
  const int mirrored = LoadGraphFile("reload.png", 0, 1, 0);
  ASSERT_GE(mirrored, 0);
  const int memoryOnly = CreateEmptyGraph(2, 2, 0);
  for (int g : {pieces[0], pieces[1], pieces[2], mirrored, memoryOnly}) {
    // Grey paint over every graph shows which of them the reload writes again.
    FillSoftImgRaw(&GetGraphRecord(g)->view, nullptr, 0xFF777777);
  }
  ReloadAllGraphFiles();
  EXPECT_EQ(GraphPixel(pieces[0], 1, 1) & 0xFFFFFF, Gradient(1, 1));
  EXPECT_EQ(GraphPixel(pieces[2], 0, 0) & 0xFFFFFF, Gradient(4, 0));
  EXPECT_EQ(GraphPixel(mirrored, 0, 0) & 0xFFFFFF, Gradient(5, 0));
  // A graph with no source file is left as painted.
  EXPECT_EQ(GraphPixel(memoryOnly, 0, 0), 0xFF777777u);

  // A file gone missing is logged and skipped.
  DeleteFileA("reload.png");
  LogCapture log;
  ReloadAllGraphFiles();
  // The reload writes a log line naming the file it could not load.
  EXPECT_NE(log.Read().find("ファイル:"), std::string::npos);
  EXPECT_NE(log.Read().find("reload.png がロードできませんでした"), std::string::npos);
}

}  // namespace
