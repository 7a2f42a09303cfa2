/*
 * Checks how a movie's decoded XRGB frame is copied into a graph: plain, through frame kind 2,
 * with alpha into a graph half as wide, and into a handle with no graph.
 */
#include "sound/movie_graphs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/graph_handles.h"
#include "sound/movie_services.h"
#include "support/library_session.h"

namespace {

class MovieGraphsTest : public StartedLibraryTest {};

uint32_t GraphPixel(int graph, int x, int y) {
  const SOFTIMG& image = GetGraphRecord(graph)->view;
  uint32_t v;
  // Pitch is in bytes and each pixel is 4 bytes, so the offset is y * pitch + x * 4.
  std::memcpy(&v, image.pixels + y * image.body->pitch + x * 4, 4);
  return v;
}

TEST_F(MovieGraphsTest, MovieFramesAreCopiedIntoTheGraph) {
  const int graph = CreateEmptyGraph(4, 2, 0);
  MovieRecord movie = {};
  movie.width = 4;
  movie.height = 2;
  ASSERT_EQ(AllocGraphImageXRGB8(4, 2, &movie.frameImage), 0);
  auto* frame = static_cast<uint32_t*>(movie.frameImage.pixels);
  // Pitch / 4 is the row stride in pixels; pixel i gets grey 0x010101 * i, so (3, 1) is i = 7,
  // giving 0x070707.
  for (int i = 0; i < 8; ++i) frame[i % 4 + (i / 4) * movie.frameImage.pitch / 4] = 0x010101u * i;
  CopyMovieFrameToGraph(&movie, graph);
  // The mask drops the top byte, which is not checked.
  EXPECT_EQ(GraphPixel(graph, 3, 1) & 0xFFFFFF, 0x070707u);
  // Through the conversion (frame kind 2).
  movie.frameKind = 2;
  frame[0] = 0x00ABCDEF;
  CopyMovieFrameToGraph(&movie, graph);
  EXPECT_EQ(GraphPixel(graph, 0, 0) & 0xFFFFFF, 0xABCDEFu);
  // With alpha the right half is the alpha of the left.
  const int half = CreateEmptyGraph(2, 2, 0);
  movie.alpha = 1;
  frame[1] = 0x00445566;
  CopyMovieFrameToGraph(&movie, half);
  EXPECT_EQ(GraphPixel(half, 1, 0) & 0xFFFFFF, 0x445566u);
  // A graph that is gone is left alone.
  CopyMovieFrameToGraph(&movie, 12345);
  FreeGraphImage(&movie.frameImage);
}

}  // namespace
