// What reaches the device: "play" plays a looping stream through DirectSound
// in real time while the sound server records its output; "analyse clean
// FILE" and "analyse inconclusive FILE" compare the recording (raw 16-bit
// stereo at 44100 Hz) frame by frame with what the library should have
// played, for a recording during which the server reported no underrun of
// the stream and for one during which it did; "check" has the analyser judge
// recordings made here, with and without faults. Run by
// device_capture_check.sh, which starts and stops the server and reads its
// log.
//
// The fixture names every one of its frames: the right channel is the frame's
// index modulo 65536 (a rising sawtooth), the left a tone, 440 Hz before the
// loop start and 880 Hz from it on, so a listener hears 440 Hz once and then
// 880 Hz for ever. Played, the sound is the frames 0 .. end-1, then the loop
// start .. end-1 again and again; the recording must be exactly that, frame
// for frame, apart from what the device itself may do (below).
#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <utility>
#include <vector>

#include "Ombrel.h"
#include "support/sound_fixtures.h"

namespace {

constexpr int kRate = 44100;
// The stream's ring holds one second; it is filled from its start, so a frame
// played n frames after the sound began lies at ring frame n % kRingFrames.
constexpr int kRingFrames = kRate;
constexpr int kEndFrame = 110250;        // 2.5 s
constexpr int kLoopStartMs = 1200;
constexpr int kLoopStartFrame = 52920;   // 1.2 s
constexpr int kLoopFrames = kEndFrame - kLoopStartFrame;
static_assert(kLoopStartFrame == kLoopStartMs * kRate / 1000);
// The first seam falls in the middle of a ring, and no seam before the end of
// the compared span on a ring boundary, where the refill's two lock regions
// meet and an error would hide in the wrap.
static_assert(kEndFrame % kRingFrames == kRingFrames / 2);
// The sound reaches the sink as late as the device's queue is long (half a
// second as the check sets it up), and what is still queued when the sound
// stops is never played: the first 6.5 s of the sound are compared, of 8 s
// played.
constexpr int kPlayMilliseconds = 8000;
constexpr int kComparedFrames = kRate * 13 / 2;
constexpr bool NoSeamOnRingBoundary() {
  for (int seam = kEndFrame; seam < kComparedFrames; seam += kLoopFrames) {
    if (seam % kRingFrames == 0) return false;
  }
  return true;
}
static_assert(NoSeamOnRingBoundary());

// What the device may do on its own. Wine's mixer here works in periods of
// 20 ms and keeps three of them queued for the sound server (it reports
// "period 20 ms frag_frames 882 buf_frames 2646" when traced). While the check
// runs, every thread on the way from the ring to the sink (the sound service,
// the mixer and the device clock, the Wine server, the sound server) runs at
// real-time priority, and the sink is told not to rewind, so it never takes
// back what it was given. A device held up puts time in and never takes any
// out: the sink plays silence until data comes again, and the sound goes on
// at the frame that was due. A hiccup the server rides out leaves a gap
// shorter than the mixer's queue, 60 ms; a client held up longer leaves the
// server without data, and the server names that underrun in its log, which
// makes the recording inconclusive: its gaps may be of any length.
//   A recording the server calls clean is judged whole: a gap longer than the
// queue, or a dropped stretch of any length (sound that never reached the
// sink while later sound did), is the library's. An inconclusive recording
// is judged only for what no device can do: stale data, the ring played again
// a whole ring behind because its refill came late. The library's other ways
// of going wrong (silence in whole passes of 1/8 s, a wrong loop-back that
// misplaces the seam) show in the clean recording that the check then makes.
constexpr int kDeviceQueueMs = 60;
constexpr int kBoundFrames = kDeviceQueueMs * kRate / 1000;  // 2,646
// Hiccups are rare at real-time priority, and each costs less than the
// queue: all of them together may lose no more than one queue's worth in
// the span compared. A fault that loses data in many small pieces (a little
// silence at every refill pass, 30 ms apart) passes that within a second.
constexpr int kTotalBoundFrames = kBoundFrames;
// A seam is exact when the frames on both sides of it, this many each, are
// the sound's own and follow one another in the recording: the end's last
// frames, then the loop start's first. A gap or a jump there is no seam.
constexpr int kSeamFrames = 8;

struct Frame {
  int16_t left;
  int16_t right;
  bool operator==(const Frame&) const = default;
};

const double kPi = 3.14159265358979323846;

Frame SourceFrame(int index) {
  const double hz = index < kLoopStartFrame ? 440 : 880;
  return Frame{static_cast<int16_t>(lround(9000 * sin(2 * kPi * hz * index / kRate))),
               static_cast<int16_t>((index & 0xFFFF) - 32768)};
}

// The index of the frame played n frames after the sound began.
int PlayedIndex(int n) {
  return n < kEndFrame ? n : kLoopStartFrame + (n - kEndFrame) % kLoopFrames;
}

SoundBytes MakeFixture() {
  SoundBytes pcm(static_cast<size_t>(kEndFrame) * 4);
  for (int i = 0; i < kEndFrame; ++i) {
    const Frame frame = SourceFrame(i);
    memcpy(&pcm[static_cast<size_t>(i) * 4], &frame, 4);
  }
  return MakePcmWave(2, kRate, 16, pcm);
}

int Play() {
  SoundSystemScope sound({.processorCount = 2, .softwareBuffers = false});
  if (sound.result() != 0) {
    printf("the sound system did not start\n");
    return 1;
  }
  const SoundBytes wave = MakeFixture();
  const int handle =
      CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
  if (handle == -1 || SetSoundLoopPositionMs(kLoopStartMs, handle) != 0 ||
      PlaySoundHandle(handle, kSoundPlayLoop, 1) != 0) {
    printf("the fixture did not play\n");
    return 1;
  }
  Sleep(kPlayMilliseconds);
  StopSoundHandle(handle);
  DeleteSoundHandle(handle, 0);
  printf("played %d ms\n", kPlayMilliseconds);
  return 0;
}

std::vector<Frame> ReadRecording(const char* path) {
  std::vector<Frame> frames;
  FILE* file = fopen(path, "rb");
  if (!file) return frames;
  Frame frame;
  while (fread(&frame, sizeof frame, 1, file) == 1) frames.push_back(frame);
  fclose(file);
  return frames;
}

// What the sound server's log says of a recording: whether it ran out of the
// stream's data while the recording was made.
enum class Server { kClean, kUnderran };

struct Comparison {
  Server server = Server::kClean;
  int played = 0;  // frames of the sound matched so far
  int gaps = 0, gapFrames = 0, longestGap = 0;
  int drops = 0, dropFrames = 0, longestDrop = 0;
  int seams = 0;
  bool failed = false;
  bool stale = false;
  // An inconclusive recording that the comparison cannot follow any further
  // is compared no further, without a verdict.
  bool stopped = false;
};

double Ms(int frames) { return frames * 1000.0 / kRate; }

// The analyser's own check lists no single gap or failure.
bool quiet = false;

// Frames that must follow one another in the recording before a jump is
// taken for a resumption or for stale data.
constexpr int kConfirm = 8;
// How far ahead of the frame that was due a jump is followed: a refill pass
// (1/8 s), well past the device's queue and well short of stale data seen
// from the loop, where a whole ring behind is 300 ms ahead (a loop is 1.3 s).
constexpr int kJumpWindow = kRate / 8;
static_assert(kLoopFrames - kRingFrames > kJumpWindow);

// Whether the recording from at on holds, for a few frames, the sound played
// the given offset from n on.
bool SoundFrom(const std::vector<Frame>& recording, size_t at, int n) {
  for (int k = 0; k < kConfirm; ++k) {
    if (at + k >= recording.size() || recording[at + k] != SourceFrame(PlayedIndex(n + k))) {
      return false;
    }
  }
  return true;
}

// The first n > played whose frames match the recording from at on: where
// playback went on after a dropped stretch; -1 when there is none within the
// window.
int FindResumption(const std::vector<Frame>& recording, size_t at, int played) {
  for (int n = played + 1; n <= played + kJumpWindow; ++n) {
    if (SoundFrom(recording, at, n)) return n;
  }
  return -1;
}

// The first n >= played for which the recording from at on holds the frames
// played a whole ring before n: what the ring held from its last turn, still
// there because the refill came late (the ring is filled from its start, so
// played count n lies at ring frame n % kRingFrames whatever the device put
// in). -1 when there is none within the window.
int FindStaleData(const std::vector<Frame>& recording, size_t at, int played) {
  for (int n = played < kRingFrames ? kRingFrames : played; n <= played + kJumpWindow; ++n) {
    if (SoundFrom(recording, at, n - kRingFrames)) return n;
  }
  return -1;
}

void Fail(Comparison* c, const char* what, size_t at) {
  c->failed = true;
  if (!quiet) printf("FAIL: %s at recorded frame %zu, %d frames (%.1f ms) into the sound\n", what, at,
         c->played, Ms(c->played));
}

// A finding that fails a clean recording; an inconclusive one is compared no
// further.
void FailOrStop(Comparison* c, const char* what, size_t at) {
  if (c->server == Server::kClean) {
    Fail(c, what, at);
    return;
  }
  c->stopped = true;
  if (!quiet) printf("compared no further: %s at recorded frame %zu, %d frames (%.1f ms) into the sound\n",
         what, at, c->played, Ms(c->played));
}

// Whether the recorded frames around at, where the played count n is due,
// are the sound's own frames n - kSeamFrames .. n + kSeamFrames - 1 in a row.
bool SoundAround(const std::vector<Frame>& recording, size_t at, int n) {
  if (at < static_cast<size_t>(kSeamFrames) || at + kSeamFrames > recording.size()) return false;
  for (int k = -kSeamFrames; k < kSeamFrames; ++k) {
    if (recording[at + k] != SourceFrame(PlayedIndex(n + k))) return false;
  }
  return true;
}

// The first loop seam (a played count at which the loop start is due) at or
// after n.
int SeamAtOrAfter(int n) {
  if (n <= kEndFrame) return kEndFrame;
  return kEndFrame + (n - kEndFrame + kLoopFrames - 1) / kLoopFrames * kLoopFrames;
}

// A run of zero frames at where data was due: a gap, within the bound or not.
size_t TakeGap(const std::vector<Frame>& recording, size_t at, Comparison* c) {
  size_t end = at;
  while (end < recording.size() && recording[end] == Frame{0, 0}) ++end;
  const int length = static_cast<int>(end - at);
  if (!quiet) printf("a silent gap of %d frames (%.1f ms) at %.1f ms into the sound\n", length, Ms(length),
         Ms(c->played));
  ++c->gaps;
  c->gapFrames += length;
  if (length > c->longestGap) c->longestGap = length;
  if (length > kBoundFrames && c->server == Server::kClean) {
    char what[96];
    snprintf(what, sizeof what, "a silent gap of %d frames (%.1f ms)", length, Ms(length));
    Fail(c, what, at);
  }
  return end;
}

// Data other than the frame that was due: stale data fails any recording; a
// dropped stretch (the sound going on a little later, short of a seam) and
// anything else fail a clean one.
void TakeJump(const std::vector<Frame>& recording, size_t at, Comparison* c) {
  char what[160];
  const int staleAt = FindStaleData(recording, at, c->played);
  if (staleAt >= 0) {
    c->stale = true;
    snprintf(what, sizeof what,
             "stale data: frame %d, played a ring (%d frames) before, where frame %d was due",
             PlayedIndex(staleAt - kRingFrames), kRingFrames, PlayedIndex(staleAt));
    Fail(c, what, at);
    return;
  }
  const int resumed = FindResumption(recording, at, c->played);
  const int seam = SeamAtOrAfter(c->played);
  if (resumed < 0) {
    snprintf(what, sizeof what, "frame (%d, %d) where frame %d was due", recording[at].left,
             recording[at].right, PlayedIndex(c->played));
    FailOrStop(c, what, at);
    return;
  }
  if (resumed >= seam) {
    snprintf(what, sizeof what,
             "the sound goes on %d frames later, across the loop seam at %d: the seam is not "
             "as written",
             resumed - c->played, seam);
    FailOrStop(c, what, at);
    return;
  }
  const int length = resumed - c->played;
  if (!quiet) printf("a dropped stretch of %d frames (%.1f ms) at %.1f ms into the sound\n", length,
         Ms(length), Ms(c->played));
  ++c->drops;
  c->dropFrames += length;
  if (length > c->longestDrop) c->longestDrop = length;
  if (c->server == Server::kClean) {
    snprintf(what, sizeof what,
             "a dropped stretch of %d frames (%.1f ms) in a recording the server calls clean",
             length, Ms(length));
    Fail(c, what, at);
  }
  c->played = resumed;
}

// Walks the recording against the frames the sound should have played. A run
// of zero frames where data was due is a gap; a jump ahead in the sound is a
// dropped stretch; anything else out of order (stale or misplaced data, a
// seam that does not go from the end's last frame to the loop start's first)
// ends the comparison.
Comparison Compare(const std::vector<Frame>& recording, size_t start, Server server) {
  Comparison c;
  c.server = server;
  size_t at = start;
  while (c.played < kComparedFrames && !c.failed && !c.stopped) {
    if (at >= recording.size()) {
      FailOrStop(&c, "the recording ends", at);
    } else if (recording[at] == SourceFrame(PlayedIndex(c.played))) {
      if (c.played >= kEndFrame && SeamAtOrAfter(c.played) == c.played &&
          SoundAround(recording, at, c.played)) {
        ++c.seams;
      }
      ++c.played;
      ++at;
    } else if (recording[at] == Frame{0, 0}) {
      at = TakeGap(recording, at, &c);
    } else {
      TakeJump(recording, at, &c);
    }
  }
  return c;
}

// Compares the recording with the sound and judges it. A clean recording
// passes with no fault, every seam exact, at least three of them, no dropped
// stretch and no more silence put in than the bound; an inconclusive one
// passes unless it holds stale data.
bool Judge(const std::vector<Frame>& recording, Server server) {
  size_t start = 0;
  while (start < recording.size() && recording[start] == Frame{0, 0}) ++start;
  if (!quiet && server == Server::kClean) {
    printf("recorded %zu frames, the sound starts at frame %zu; clean: a gap may last %d frames "
           "(%d ms), all of them together as much, and no stretch may be dropped; a seam is "
           "exact with %d frames of the sound on each side\n",
           recording.size(), start, kBoundFrames, kDeviceQueueMs, kSeamFrames);
  } else if (!quiet) {
    printf("recorded %zu frames, the sound starts at frame %zu; inconclusive: judged only for "
           "stale data\n",
           recording.size(), start);
  }
  const Comparison c = Compare(recording, start, server);
  int seamsDue = 0;
  for (int seam = kEndFrame; seam < c.played; seam += kLoopFrames) ++seamsDue;
  const int silence = c.gapFrames;
  if (!quiet) {
    printf("compared %d frames (%.1f ms): gaps %d (%d frames, longest %d), dropped stretches %d "
           "(%d frames, longest %d), seams exact %d of %d\n",
           c.played, Ms(c.played), c.gaps, c.gapFrames, c.longestGap, c.drops, c.dropFrames,
           c.longestDrop, c.seams, seamsDue);
    if (server == Server::kClean && silence > kTotalBoundFrames) {
      printf("FAIL: the gaps put in %d frames (%.1f ms) together, more than %d (%d ms)\n", silence,
             Ms(silence), kTotalBoundFrames, kDeviceQueueMs);
    }
  }
  if (server == Server::kUnderran) return !c.stale;
  return !c.failed && silence <= kTotalBoundFrames && c.seams == seamsDue && seamsDue >= 3;
}

int Analyse(Server server, const char* path) {
  const bool ok = Judge(ReadRecording(path), server);
  if (server == Server::kClean) {
    printf(ok ? "PASS\n" : "FAIL\n");
  } else {
    printf(ok ? "no stale data\n" : "FAIL: stale data in an inconclusive recording\n");
  }
  return ok ? 0 : 1;
}

// A recording of the sound as it should sound, 7 s after a short silence,
// with zero frames put in before the played counts given.
std::vector<Frame> MadeRecording(const std::vector<std::pair<int, int>>& gaps) {
  std::vector<Frame> frames(1000, Frame{0, 0});
  size_t next = 0;
  for (int n = 0; n < kRate * 7; ++n) {
    if (next < gaps.size() && gaps[next].first == n) {
      frames.insert(frames.end(), static_cast<size_t>(gaps[next].second), Frame{0, 0});
      ++next;
    }
    frames.push_back(SourceFrame(PlayedIndex(n)));
  }
  return frames;
}

// The recording's index of played count n in a made recording without gaps.
size_t RecordedAt(int n) { return 1000 + static_cast<size_t>(n); }

// A late refill: from played count n on, the ring plays for 1/8 s what it
// held a whole ring before.
void PutStaleData(std::vector<Frame>* frames, size_t at, int n) {
  for (int k = 0; k < kRate / 8; ++k) (*frames)[at + k] = SourceFrame(PlayedIndex(n - kRingFrames + k));
}

std::vector<Frame> Dropped(int n, int length) {
  std::vector<Frame> frames = MadeRecording({});
  frames.erase(frames.begin() + RecordedAt(n), frames.begin() + RecordedAt(n + length));
  return frames;
}

// The analyser judges made recordings as it must: what the device may do
// passes, every fault fails, and an inconclusive recording fails only on
// stale data. Run before the device is recorded.
int CheckAnalyser() {
  quiet = true;
  std::vector<std::pair<int, int>> smallGaps;  // a millisecond lost at every refill pass
  for (int n = 2000; n < kRate * 6; n += kRate * 30 / 1000) smallGaps.push_back({n, 44});
  std::vector<Frame> stale = MadeRecording({});
  PutStaleData(&stale, RecordedAt(80000), 80000);
  // In the loop a ring behind reads as 300 ms ahead: stale all the same.
  constexpr int kUnderrunAt = 200000, kUnderrunFrames = 22050;
  std::vector<Frame> staleAfterUnderrun = MadeRecording({{kUnderrunAt, kUnderrunFrames}});
  PutStaleData(&staleAfterUnderrun, RecordedAt(kUnderrunAt) + kUnderrunFrames, kUnderrunAt);
  std::vector<Frame> wrongSeam = MadeRecording({});
  for (size_t at = RecordedAt(kEndFrame); at < wrongSeam.size(); ++at) {
    wrongSeam[at] = SourceFrame(PlayedIndex(static_cast<int>(at - RecordedAt(0)) + 100));
  }
  const struct {
    const char* name;
    std::vector<Frame> recording;
    bool passesClean;
    bool passesInconclusive;
  } cases[] = {
      {"the sound as written", MadeRecording({}), true, true},
      {"a 100-frame gap 500 frames before a seam", MadeRecording({{kEndFrame - 500, 100}}), true,
       true},
      {"a 1000-frame dropped stretch", Dropped(30000, 1000), false, true},
      {"a one-frame dropped stretch", Dropped(150000, 1), false, true},
      {"a 100-frame gap at a seam", MadeRecording({{kEndFrame, 100}}), false, true},
      {"a gap one frame longer than the bound", MadeRecording({{30000, kBoundFrames + 1}}), false,
       true},
      {"an underrun's half-second gap in the loop", MadeRecording({{kUnderrunAt, kUnderrunFrames}}),
       false, true},
      {"a millisecond's gap every 30 ms", MadeRecording(smallGaps), false, true},
      {"the first loop-back 100 frames past the loop start", wrongSeam, false, true},
      {"stale data from a ring behind", stale, false, false},
      {"stale data in the loop after an underrun's gap", staleAfterUnderrun, false, false},
  };
  int judged = 0, wrong = 0;
  for (const auto& c : cases) {
    const bool clean = Judge(c.recording, Server::kClean);
    const bool inconclusive = Judge(c.recording, Server::kUnderran);
    judged += 2;
    const bool right = clean == c.passesClean && inconclusive == c.passesInconclusive;
    if (clean != c.passesClean) ++wrong;
    if (inconclusive != c.passesInconclusive) ++wrong;
    printf("analyser check: %s: clean %s, inconclusive %s%s\n", c.name,
           clean ? "passes" : "fails", inconclusive ? "passes" : "fails", right ? "" : ", WRONG");
  }
  printf("analyser check: %d of %d judgements right\n", judged - wrong, judged);
  quiet = false;
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "play") == 0) return Play();
  if (argc >= 4 && strcmp(argv[1], "analyse") == 0 && strcmp(argv[2], "clean") == 0) {
    return Analyse(Server::kClean, argv[3]);
  }
  if (argc >= 4 && strcmp(argv[1], "analyse") == 0 && strcmp(argv[2], "inconclusive") == 0) {
    return Analyse(Server::kUnderran, argv[3]);
  }
  if (argc >= 2 && strcmp(argv[1], "check") == 0) return CheckAnalyser();
  printf("usage: device_capture_probe play | analyse clean|inconclusive FILE | check\n");
  return 2;
}
