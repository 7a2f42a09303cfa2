// Graphs that show a movie. Movies are played by the sound room, above the
// graphics core; the core reaches them only through these operations, which
// start-up has the sound room fill, every entry, before any graph exists.
#ifndef OMBREL_GRAPHICS_GRAPH_MOVIES_H
#define OMBREL_GRAPHICS_GRAPH_MOVIES_H

struct GraphMovieOps {
  // Opens the file as a movie, stopped at frame 0: its handle, its frame size
  // and whether the right half of each frame is the alpha of the left; -1
  // when the file is no movie or every movie slot is taken.
  int (*open)(const char* fileName, int modeFlag, int* width, int* height, int* alpha);
  // From now on the movie's frames are copied into the graph.
  int (*showInGraph)(int movie, int graph);
  // Brings the graph's frame up to date with the movie's clock; called
  // before every draw of the graph.
  int (*updateFrame)(int movie);
  // -1 ("no movie") and handles that are not live are left alone.
  int (*close)(int movie);
};

void SetGraphMovieOps(const GraphMovieOps& ops);
const GraphMovieOps& GraphMovies();

#endif
