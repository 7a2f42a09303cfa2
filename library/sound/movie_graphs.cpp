/*
 * Bridges movie handles and graphs. LinkGraphMovies gives the graphics core four operations: open
 * a movie and report its alpha, register CopyMovieFrameToGraph as the movie's frame callback with
 * the graph number as its user value, update a frame, and close. On each frame update the movie
 * handles call that callback, which writes the frame into the graph's pixel view. Frames with the
 * graph's own layout are copied row by row. Other frames go through the soft-image converter, and
 * a frame with alpha is split into a colour half and an alpha half first.
 */
#include "sound/movie_graphs.h"

#include <cstring>

#include "graphics/graph_handles.h"
#include "graphics/graph_movies.h"
#include "graphics/graph_textures.h"
#include "software_renderer/soft_image_convert.h"
#include "sound/movie_services.h"

namespace {

int OpenGraphMovie(const char* fileName, int modeFlag, int* width, int* height, int* alpha) {
  const int movie = OpenMovie(fileName, width, height, modeFlag);
  if (movie < 0) return movie;
  // A record that cannot be looked up reports alpha 0, but the handle is still returned.
  const MovieRecord* record = GetMovieRecord(movie);
  *alpha = record ? record->alpha : 0;
  return movie;
}

int ShowMovieInGraph(int movie, int graph) {
  return SetMovieFrameCallback(movie, CopyMovieFrameToGraph, graph);
}

int UpdateGraphMovieFrame(int movie) { return UpdateMovieFrame(movie, 0); }

}  // namespace

void CopyMovieFrameToGraph(MovieRecord* movie, int graph) {
  GraphRecord* record = GetGraphRecord(graph);
  if (!record || !movie || !movie->frameImage.pixels) return;
  // A Theora movie's frame image is refreshed from the decoder first; if that fails, the graph
  // keeps its old pixels.
  if (movie->theora && !UpdateTheoraFrameImage(movie->theoraDecoder, 1, 0)) return;
  // Whichever path copies the frame, the textures follow at the next draw.
  MarkGraphPixelsChanged(record->original);
  const GraphImage& frame = movie->frameImage;
  const SoftImgBody& body = *record->view.body;
  // A frame of kind 2, a frame with alpha, or one with a different bit depth goes through the
  // converter instead.
  if (movie->frameKind != 2 && !movie->alpha && frame.format.colorBits == body.format->colorBits) {
    // Same layout: the rows go straight across, as many as both hold.
    const int rows = frame.height < record->height ? frame.height : record->height;
    const int columns = frame.width < record->width ? frame.width : record->width;
    // Each side keeps its own pitch. For example, a 640x480 frame copied into a 320x240 graph
    // fills 240 rows of 320 pixels from the top-left corner.
    const size_t rowBytes = static_cast<size_t>(columns) * body.format->bytesPerPixel;
    for (int y = 0; y < rows; ++y) {
      std::memcpy(record->view.pixels + y * body.pitch,
                  static_cast<const uint8_t*>(frame.pixels) + y * frame.pitch, rowBytes);
    }
    return;
  }
  if (!movie->alpha) {
    ConvertGraphImageToSoftImg(&frame, nullptr, &record->view, 0, 0, record->width,
                               record->height, 0, 0, 0);
    return;
  }
  // The left half of the frame is the picture, the right half its alpha.
  GraphImage colour = frame;
  // For example, a 640-wide frame gives a 320-wide colour image, and the alpha image starts 320
  // pixels into the same rows with the same pitch. With an odd width, the last column is dropped.
  colour.width = frame.width / 2;
  GraphImage alpha = colour;
  alpha.pixels = static_cast<uint8_t*>(frame.pixels) + colour.width * frame.format.bytesPerPixel;
  ConvertGraphImageToSoftImg(&colour, &alpha, &record->view, 0, 0, record->width, record->height,
                             0, 0, 0);
}

void LinkGraphMovies() {
  // The operations are passed in the order open, show, update, close; close is CloseMovieHandle
  // itself.
  SetGraphMovieOps({OpenGraphMovie, ShowMovieInGraph, UpdateGraphMovieFrame, CloseMovieHandle});
}
