/*
 * Keeps the table of open movies and drives each one through one of two back ends. OpenMovie tries
 * the Theora decoder first, with the sound track read as an Ogg Vorbis stream, and falls back to
 * DirectShow only for files that are not Ogg. The record's theora flag then picks the branch in
 * every later call. UpdateMovieFrame moves a Theora movie to the frame for its sound position, or
 * for the clock since startClock, or takes DirectShow's newest frame, then calls the frame
 * callback. The stopped flag means the movie does not advance, and the playing flag means
 * ResumeAllMovies should restart it.
 */
#include <windows.h>

#include <math.h>
#include <string.h>

#include "Ombrel.h"
#include "sound/movie_directshow.h"
#include "sound/movie_overlay.h"
#include "sound/movie_services.h"
#include "sound/sound_services.h"
#include "sound/sound_state.h"
#include "sound/sound_table.h"
#include "sound/stream_sound.h"
#include "sound/theora_decoder.h"
#include "system/file_access.h"
#include "system/log.h"
#include "system/tracked_memory.h"

namespace {

constexpr int kTheoraStockSize = 10;
// Tested against playType to decide whether a Theora movie loops.
constexpr int kMovieLoopBit = 2;
// Only the Ogg Vorbis decoder may read a movie's sound track.
constexpr int kOnlyOggMask = ~kDecoderMaskOgg;

using MovieTable = SoundSlotTable<MovieRecord, kMovieHandleLimit, kHandleKindMovie>;

MovieTable& Movies() {
  static MovieTable table;
  return table;
}

// Returns the lowest free slot, or -1 when all kMovieHandleLimit slots are taken.
int FirstEmptySlot() {
  MovieTable& table = Movies();
  for (int slot = 0; slot < kMovieHandleLimit; ++slot) {
    if (!table.records[slot]) return slot;
  }
  return -1;
}

// The movie's sound track, loaded as a stream from the file through the Ogg
// Vorbis decoder alone; -1 when the file has none.
int LoadMovieSound(const char* path) {
  SoundSystemState& sound = GetSoundSystemState();
  const int savedType = GetSoundCreateType();
  const int savedMask = sound.decoderDisableMask;
  // These three settings are library-wide sound state. They are changed only around this one load
  // and then restored, so later sound loads see the caller's settings again.
  sound.movieAudio = 1;
  SetSoundCreateType(kSoundCreateStreamFile);
  sound.decoderDisableMask = kOnlyOggMask;
  const int handle = LoadSoundFileToHandle(path, 1, -1);
  sound.decoderDisableMask = savedMask;
  sound.movieAudio = 0;
  SetSoundCreateType(savedType);
  return handle;
}

enum class TheoraOpening { Opened, NotOgg, RefusedOgg };

// Whether the stream starts as an Ogg file does; it is put back at its start.
bool IsOggStream(const FileAccessTable* files, StreamHandle stream) {
  char magic[4];
  // A stream shorter than four bytes counts as not Ogg.
  const bool ogg = files->Read(magic, 1, 4, stream) == 4 && memcmp(magic, "OggS", 4) == 0;
  files->Seek(stream, 0, 0);
  return ogg;
}

TheoraOpening OpenTheoraMovie(MovieRecord* movie, const char* path, int* width, int* height) {
  const FileAccessTable* files = GetFileAccessTable();
  movie->fileStream = OpenStream(path, 0, 1, 0);
  // A file that cannot be opened as a stream is reported as NotOgg, so OpenMovie still offers it
  // to DirectShow.
  if (!movie->fileStream) return TheoraOpening::NotOgg;
  const bool ogg = IsOggStream(files, movie->fileStream);
  movie->theoraDecoder = OpenTheoraDecoder(files, movie->fileStream, kTheoraStockSize);
  if (!movie->theoraDecoder) {
    CloseStream(movie->fileStream);
    movie->fileStream = 0;
    // Only an Ogg file the decoder refused is kept away from DirectShow.
    return ogg ? TheoraOpening::RefusedOgg : TheoraOpening::NotOgg;
  }
  // Stays -1 when there is no track; the movie then runs on the tick clock.
  movie->sound = LoadMovieSound(path);
  TheoraMovieInfo info{};
  ReadTheoraMovieInfo(movie->theoraDecoder, &info);
  movie->width = info.width;
  movie->height = info.height;
  if (width) *width = info.width;
  if (height) *height = info.height;
  movie->theora = 1;
  movie->frameImage = *GetTheoraFrameImage(movie->theoraDecoder);
  // Theora movies have no overlay, and UpdateMovieOverlay refuses them.
  movie->overlay = 0;
  return TheoraOpening::Opened;
}

// Closes nothing: callers release the decoder or graph first, and the count falls to match the
// increment in OpenMovie.
void FreeMovie(int slot) {
  MovieTable& table = Movies();
  FreeTrackedMemory(table.records[slot]);
  table.records[slot] = nullptr;
  --table.count;
}

void UpdateTheoraMovie(MovieRecord* movie) {
  TheoraMovieInfo info{};
  ReadTheoraMovieInfo(movie->theoraDecoder, &info);
  const bool hasSound = movie->sound != -1;
  const bool loop = (movie->playType & kMovieLoopBit) != 0;
  // t is in microseconds, from the track's position (1500 ms gives 1,500,000) or from the time
  // elapsed since startClock.
  const int64_t t = hasSound ? static_cast<int64_t>(GetSoundHandlePositionMs(movie->sound)) * 1000
                             : GetTickMicroseconds(0) - movie->startClock;
  // A track played once to its end has stopped and gone back to its start:
  // the movie ends with it, on its last frame.
  const bool trackEnded = hasSound && HasStreamSoundEnded(movie->sound);
  // A movie with no frames uses frame 0.
  const int lastFrame = info.frameCount > 0 ? info.frameCount - 1 : 0;
  const int frame = trackEnded ? lastFrame
                               : TheoraFrameAtTime(t, info.framesPerSecond, info.frameCount,
                                                   hasSound, loop);
  const int current = GetTheoraCurrentFrame(movie->theoraDecoder);
  if (frame != current) {
    // Forward steps when ahead; after a loop wraps, for example 100 frames, current 98, target 3,
    // it steps 100 - 98 + 3 = 5.
    AdvanceTheoraFrame(movie->theoraDecoder,
                       frame > current ? frame - current : info.frameCount - current + frame);
    movie->frameTimeMs = static_cast<int32_t>(t / 1000);
  } else if (frame == lastFrame && !loop && !hasSound) {
    movie->playing = 0;
    movie->stopped = 1;
  }
  if (trackEnded) {
    movie->playing = 0;
    movie->stopped = 1;
  }
}

}  // namespace

// For example, at 2,500,000 µs and 24 fps the exact frame is 60. With 50 frames, a looping movie
// without sound wraps to 60 % 50 = 10; otherwise the frame is held at 49.
int TheoraFrameAtTime(int64_t microseconds, double framesPerSecond, int frameCount, int hasSound,
                      int loop) {
  if (frameCount <= 0) return 0;
  const double exact = static_cast<double>(microseconds) * framesPerSecond / 1000000.0;
  // A clock far beyond the frame count is held at it before the conversion.
  const double limited = exact < 0 ? 0 : exact > 2147483647.0 ? 2147483647.0 : exact;
  // Past the clamp the double fits an int, and negative times give frame 0.
  int frame = static_cast<int>(limited);
  if (frame >= frameCount) frame = (!hasSound && loop) ? frame % frameCount : frameCount - 1;
  return frame;
}

int OpenMovie(const char* fileName, int* width, int* height, int modeFlag) {
  MovieTable& table = Movies();
  const int slot = FirstEmptySlot();
  // A full table is checked before a missing name; neither allocates anything.
  if (slot < 0 || !fileName) return -1;
  auto* movie = static_cast<MovieRecord*>(TRACKED_ALLOC_ZEROED(sizeof(MovieRecord)));
  if (!movie) {
    AppendLog("メモリの確保に失敗しました in OpenMovie");
    return -1;
  }
  // Set before either back end runs, so a failure path sees no sound handle.
  movie->sound = -1;
  // The record enters the table before opening, so FreeMovie can undo it on failure.
  table.records[slot] = movie;
  ++table.count;
  const TheoraOpening theora = OpenTheoraMovie(movie, fileName, width, height);
  if (theora != TheoraOpening::Opened) {
    movie->tempFile = 0;
    // An Ogg file is the Theora decoder's alone: DirectShow has no Ogg reader
    // of its own, and under Wine its GStreamer parser waits for ever in
    // RenderFile on an Ogg file cut inside its headers.
    if (theora == TheoraOpening::RefusedOgg ||
        OpenMovieDirectShow(nullptr, movie, fileName, width, height, modeFlag) != 0) {
      FreeMovie(slot);
      AppendLog("ムービーファイルオープン処理時にエラーが発生しました");
      return -1;
    }
    // DirectShow's frame description becomes the one the frame callback reads.
    movie->frameImage = movie->frame;
  }
  // Every new movie starts stopped and not playing, with a background play type, until
  // ResumeAllMovies or the caller starts it.
  movie->stopped = 1;
  movie->playing = 0;
  movie->playType = kSoundPlayBackground;
  // The check id goes into the handle along with the slot; it advances with each open and wraps at
  // kHandleCheckCount.
  movie->checkId = table.nextCheck;
  table.nextCheck = (table.nextCheck + 1) % kHandleCheckCount;
  // endIndex only grows here, to cover the highest slot used.
  if (table.endIndex <= slot) table.endIndex = slot + 1;
  return MakeHandle(slot, movie->checkId, kHandleKindMovie);
}

MovieRecord* GetMovieRecord(int movie) { return LookupSoundTable(Movies(), movie); }

int SetMovieFrameCallback(int movie, MovieFrameCallback callback, int userValue) {
  MovieRecord* record = GetMovieRecord(movie);
  if (!record) return -1;
  record->frameCallback = callback;
  record->callbackUser = userValue;
  return 0;
}

int UpdateMovieFrame(int movie, int) {
  MovieRecord* record = GetMovieRecord(movie);
  if (!record) return -1;
  if (record->theora) {
    // A stopped Theora movie does not advance, but its callback still runs and shows the current
    // frame again.
    if (!record->stopped) UpdateTheoraMovie(record);
    if (record->frameCallback) {
      record->frameCallback(record, record->callbackUser);
      record->frameShown = 1;
    }
    return 0;
  }
  // DirectShow calls the callback only for a new frame, and checks for the movie's end on every
  // update.
  if (TakeDirectShowFrame(record) && record->frameCallback) {
    record->frameImage = record->frame;
    record->frameCallback(record, record->callbackUser);
    record->frameShown = 1;
  }
  CheckDirectShowMovieEnd(record);
  return 0;
}

int PauseMovieHandle(int movie, int keepPlaying) {
  MovieRecord* record = GetMovieRecord(movie);
  if (!record) return -1;
  // Pausing a stopped movie leaves its playing flag as it was.
  if (record->stopped) return 0;
  if (record->theora) {
    if (record->sound != -1) StopSoundHandle(record->sound);
    // This last update runs while stopped is still 0, so the graph shows the frame at the pause
    // point.
    UpdateMovieFrame(movie, 0);
  } else {
    PauseDirectShowMovie(record);
  }
  record->stopped = 1;
  // PauseAllMovies passes 1, so ResumeAllMovies restarts the movie; a pause with 0 is skipped by
  // resume.
  if (!keepPlaying) record->playing = 0;
  return 0;
}

int PauseAllMovies() {
  MovieTable& table = Movies();
  for (int slot = 0; slot < kMovieHandleLimit; ++slot) {
    if (table.records[slot]) PauseMovieHandle(SoundTableHandle(table, slot), 1);
  }
  return 0;
}

int ResumeAllMovies() {
  MovieTable& table = Movies();
  for (int slot = 0; slot < kMovieHandleLimit; ++slot) {
    MovieRecord* movie = table.records[slot];
    // Only movies paused while marked playing are resumed.
    if (!movie || !movie->stopped || !movie->playing) continue;
    const int playType = movie->playType != 0 ? movie->playType : kSoundPlayBackground;
    if (movie->theora) {
      TheoraMovieInfo info{};
      ReadTheoraMovieInfo(movie->theoraDecoder, &info);
      const int current = GetTheoraCurrentFrame(movie->theoraDecoder);
      // For example, frame 48 at 24 fps gives 2,000,000 µs, so the clock restarts two seconds into
      // the movie.
      const double elapsed =
          info.framesPerSecond > 0 ? 1000000.0 / info.framesPerSecond * current : 0.0;
      movie->startClock = GetTickMicroseconds(0) - static_cast<int64_t>(elapsed);
      if (movie->sound != -1) PlaySoundHandle(movie->sound, playType, 0);
    } else if (!RunDirectShowMovie(movie)) {
      // A graph that will not run stays stopped and playing, so the next ResumeAllMovies tries it
      // again.
      continue;
    }
    movie->stopped = 0;
    movie->playType = playType;
    movie->playing = 1;
  }
  return 0;
}

int CloseMovieHandle(int movie) {
  MovieRecord* record = GetMovieRecord(movie);
  if (!record) return -1;
  if (record->overlaySurface) {
    // Released while shown, the overlay would stay on the screen.
    if (record->overlay) {
      GetMovieOverlayOps()->UpdateOverlay(record->overlaySurface, nullptr, nullptr, 0);
    }
    record->overlaySurface->Release();
    record->overlaySurface = nullptr;
  }
  if (record->theora) {
    // The decoder's thread reads the file until it has ended.
    CloseTheoraDecoder(record->theoraDecoder);
    // The stream is closed only after the decoder that reads it.
    CloseStream(record->fileStream);
    if (record->sound != -1) DeleteSoundHandle(record->sound, 0);
  } else {
    CloseDirectShowMovie(record);
  }
  // The handle was already validated by GetMovieRecord above.
  FreeMovie(HandleSlot(movie));
  return 0;
}

int UpdateMovieOverlay(int x, int y, int scale, int movie, int show) {
  MovieRecord* record = GetMovieRecord(movie);
  if (!record || record->theora || !record->overlay || !record->overlaySurface) return -1;
  // Until a frame has been shown the surface holds nothing to put on screen.
  if (!record->frameShown) return 0;
  return ApplyMovieOverlay(record, x, y, scale, show, ReadOverlayWindowView(),
                           GetMovieOverlayOps());
}

int UpdateMovieOverlays() {
  MovieTable& table = Movies();
  for (int slot = 0; slot < kMovieHandleLimit; ++slot) {
    const MovieRecord* movie = table.records[slot];
    // Reapplies each DirectShow overlay at its stored placement; UpdateMovieOverlay itself skips a
    // movie without a surface or without a shown frame.
    if (!movie || movie->theora || !movie->overlay) continue;
    const MovieOverlayPlacement& at = movie->overlayPlacement;
    UpdateMovieOverlay(at.x, at.y, at.scale, SoundTableHandle(table, slot), at.shown);
  }
  return 0;
}
