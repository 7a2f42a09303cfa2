// The DirectShow side of movies, called by the movie handles: a filter graph
// that renders the file into the library's frame renderer.
#ifndef OMBREL_SOUND_MOVIE_DIRECTSHOW_H
#define OMBREL_SOUND_MOVIE_DIRECTSHOW_H

#include <windows.h>

#include "sound/movie_services.h"

// Renders the file into a graph whose video ends in a new MovieRenderer; a
// file that cannot be rendered where it lies is rendered from a temporary
// copy. 0, or -1 with everything released and the failure logged.
int OpenMovieDirectShow(void* directDraw, MovieRecord* movie, const char* path, int* width,
                        int* height, int modeFlag);
// The same with each RenderFile given up after renderLimitMs.
int OpenMovieDirectShowWithin(MovieRecord* movie, const char* path, int* width, int* height,
                              DWORD renderLimitMs);
// The movie graph's RenderFile of the movie's path on a thread of its own,
// waited for at most limitMs: its result, E_POINTER for a movie without a
// graph, or VFW_E_TIMEOUT when it has not returned by then. The graph can
// wait for ever inside the platform on a file cut in its headers (under
// Wine, on a busy machine, its parser and the graph then wait for each
// other). A call given up takes over all the movie holds of its graph, as
// a given-up control call does (see ControlMovieGraphWithin), since the
// graph may still connect the renderer and size its frame buffer.
HRESULT RenderMovieFileWithin(MovieRecord* movie, DWORD limitMs);
// Copies the file (through the file functions) into a new temporary file
// whose path goes to widePath (260 characters): 0, 1 when a write fell
// short (the copy is left as far as it got), -1 when nothing was made.
int CopyMovieToTempFile(const char* path, wchar_t* widePath);
// When the renderer has a new frame: clears its flag, points movie->frame at
// its buffer as 24-bit RGB and returns true.
bool TakeDirectShowFrame(MovieRecord* movie);
// At or past the stop position a looping movie starts again from the top and
// a single play ends.
void CheckDirectShowMovieEnd(MovieRecord* movie);
void PauseDirectShowMovie(MovieRecord* movie);
// false when the movie has no graph to run (it stays stopped).
bool RunDirectShowMovie(MovieRecord* movie);
// Stops the graph, deletes the temporary copy, frees the renderer's frame
// buffer and releases every interface the record holds.
void CloseDirectShowMovie(MovieRecord* movie);
// The same with the stop given up after stopLimitMs.
void CloseDirectShowMovieWithin(MovieRecord* movie, DWORD stopLimitMs);

// kRestart stops the graph, moves it to the start and runs it.
enum class MovieGraphControl { kRun, kPause, kStop, kRestart };
// The library's control calls on a movie's graph, each on a thread of its
// own, waited for at most limitMs: the graph's result, E_POINTER for a movie
// without a graph, or VFW_E_TIMEOUT (logged) when the call was given up.
// Under Wine the platform's parser can wait for ever in Stop for a streaming
// thread of its own (as it did once a movie with sound had been moved to
// its start while at its end, paused and run again).
// A movie whose call is given up is left stopped and without a graph: the
// call takes the graph, the renderer with its frame buffer and the temporary
// copy, and lets go of them on its thread once the call ends, if ever.
HRESULT ControlMovieGraphWithin(MovieRecord* movie, MovieGraphControl control, DWORD limitMs);

#endif
