// Movies shown in graphs: the frames a movie's graph shows are copied into
// the graph's pixels whenever the movie's frame changes.
#ifndef OMBREL_SOUND_MOVIE_GRAPHS_H
#define OMBREL_SOUND_MOVIE_GRAPHS_H

struct MovieRecord;

// The movie's frame callback: shows the movie's current frame in the graph.
void CopyMovieFrameToGraph(MovieRecord* movie, int graph);
// Fills the graphics core's movie operations with the movie handles' own;
// start-up calls it before the graphics core is set up.
void LinkGraphMovies();

#endif
