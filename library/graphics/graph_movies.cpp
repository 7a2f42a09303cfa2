/*
 * Holds the one movie operations table; GraphMovies returns a reference to it.
 */
#include "graphics/graph_movies.h"

namespace {
GraphMovieOps graphMovieOps = {};
}  // namespace

void SetGraphMovieOps(const GraphMovieOps& ops) { graphMovieOps = ops; }

const GraphMovieOps& GraphMovies() { return graphMovieOps; }
