#include "sound/stream_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <windows.h>

#include "sound/output_buffer.h"
#include "sound/sound_handles.h"
#include "sound/sound_state.h"
#include "sound/sound_services.h"
#include "support/library_session.h"
#include "support/sound_fixtures.h"
#include "system/system_state.h"

namespace {

// 8000 Hz 16-bit mono: 16000 bytes a second, a 2000-byte eighth.
constexpr int kRate = 8000;
constexpr int kStep = 1000;

int StreamFromImage(const SoundBytes& wave) {
  SetSoundCreateType(kSoundCreateStreamImage);
  const int handle = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
  SetSoundCreateType(kSoundCreateMemory);
  return handle;
}

bool IsSilent(const SoundBytes& bytes, size_t from) {
  return std::all_of(bytes.begin() + static_cast<long>(from), bytes.end(),
                     [](uint8_t b) { return b == 0; });
}

class StreamSoundTest : public testing::Test {
 protected:
  SoundSystemScope sound_;
};

TEST_F(StreamSoundTest, RingSizesFollowTheByteRate) {
  const SoundBytes pcm = PatternBytes(3 * 176400, 1);
  const int handle = StreamFromImage(MakePcmWave(2, 44100, 16, pcm));
  ASSERT_NE(handle, -1);
  SoundRecord* record = GetSoundRecord(handle);
  EXPECT_EQ(record->kind, kSoundKindStream);
  EXPECT_EQ(record->ringBytes, 176400);
  // Priming wrote three quarters of the ring.
  EXPECT_EQ(record->writeCursor, 132300);
  EXPECT_EQ(record->refillBoundary, 0);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 0), 0);
  ASSERT_EQ(ProcessStreamSound(handle), 0);
  // An eighth of a second is 22050 bytes, two short of a whole block.
  EXPECT_EQ(record->writeCursor, 132300 + 22048);
  EXPECT_EQ(record->refillBoundary, 22048);
  EXPECT_EQ(ProcessStreamSound(handle), -1) << "not due until the cursor reaches the boundary";
  const SoundOutputBuffer& ring = record->buffers[0];
  EXPECT_TRUE(std::equal(ring.samples, ring.samples + 154348, pcm.begin()));
}

struct LoopCase {
  int channels, bits;
  int bytes, loopSample;
};

// The cases at 8000 Hz 16-bit mono: the loop longer than the ring, 32000
// bytes ending exactly at the ring's start (where the cursor arrives right
// after wrapping), a 40 ms loop (640 bytes) written again and again within
// one pass, and a whole sound of 40 ms looped. Then loops of 2 to 20 bytes
// at the end of the data in every sample format, each length a whole number
// of sample frames.
std::vector<LoopCase> LoopCases() {
  std::vector<LoopCase> cases = {
      {1, 16, 40000, 3000}, {1, 16, 32000, 0}, {1, 16, 32000, 2000},
      {1, 16, 40000, 19680}, {1, 16, 640, 0}};
  const struct {
    int channels, bits, bytes;
  } formats[] = {{1, 8, 20000}, {2, 8, 40000}, {1, 16, 40000}, {2, 16, 40000}};
  for (const auto& f : formats) {
    const int align = f.channels * f.bits / 8;
    for (int loopBytes = 2; loopBytes <= 20; ++loopBytes) {
      if (loopBytes % align == 0) {
        cases.push_back({f.channels, f.bits, f.bytes, (f.bytes - loopBytes) / align});
      }
    }
  }
  return cases;
}

TEST_F(StreamSoundTest, LoopStartPlaysRoundAndThePositionJumpsBack) {
  for (const LoopCase& c : LoopCases()) {
    const int align = c.channels * c.bits / 8;
    const int loopBytes = c.loopSample * align;
    SCOPED_TRACE(testing::Message() << c.channels << " x " << c.bits << " bits, " << c.bytes
                                    << " bytes, loop of " << c.bytes - loopBytes << " bytes");
    const SoundBytes pcm = PatternBytes(c.bytes, 2);
    const SoundBytes wave = MakePcmWave(c.channels, kRate, c.bits, pcm);
    const MemoryTotals before = CurrentMemoryTotals();
    const int handle =
        CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(SetSoundLoopPositionSamples(c.loopSample, handle), 0);
    ASSERT_EQ(GetSoundRecord(handle)->kind, kSoundKindStream);
    ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 1), 0);
    RingListener listener(handle);
    // The first wrong position of a case is reported, and the case plays on,
    // so that every case shows where its data goes wrong as well.
    bool positionsRight = true;
    for (int step = 0; step < 200; ++step) {
      listener.Step(kStep);
      const int heard = static_cast<int>(listener.heard.size());
      const int expected =
          heard < c.bytes ? heard : loopBytes + (heard - c.bytes) % (c.bytes - loopBytes);
      const int position = GetSoundHandlePosition(handle);
      const int ms = GetSoundHandlePositionMs(handle);
      if (positionsRight && (position != expected || ms != expected / align * 1000 / kRate)) {
        positionsRight = false;
        ADD_FAILURE() << "after " << heard << " bytes the position is " << position << " ("
                      << ms << " ms) where " << expected << " was due";
      }
    }
    SoundBytes expected(pcm.begin(), pcm.end());
    while (expected.size() < listener.heard.size()) {
      expected.insert(expected.end(), pcm.begin() + loopBytes, pcm.end());
    }
    expected.resize(listener.heard.size());
    const auto wrong = std::mismatch(listener.heard.begin(), listener.heard.end(), expected.begin());
    EXPECT_EQ(wrong.first, listener.heard.end())
        << "wrong from byte " << wrong.first - listener.heard.begin();
    EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
    EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
    EXPECT_EQ(CurrentMemoryTotals(), before) << "the stream freed all it made";
  }
}

TEST_F(StreamSoundTest, AOncePlayEndsOnSilenceAndStops) {
  struct Case {
    int bytes;
    size_t heard;  // the cursor's place at the first pass past the last data byte
  };
  // At 15500 of the 16000-byte ring the cursor, moving 1000 bytes a pass,
  // goes from 15000 straight round to 0 and never lands beyond the end.
  const Case cases[] = {{8000, 9000}, {15500, 16000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const SoundBytes pcm = PatternBytes(c.bytes, 3);
    const int handle = StreamFromImage(MakePcmWave(1, kRate, 16, pcm));
    ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
    RingListener listener(handle);
    int steps = 0;
    while (CheckSoundHandlePlaying(handle) == 1 && steps++ < 80) listener.Step(kStep);
    ASSERT_EQ(CheckSoundHandlePlaying(handle), 0);
    EXPECT_EQ(listener.heard.size(), c.heard);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), listener.heard.begin()));
    EXPECT_TRUE(IsSilent(listener.heard, pcm.size()));
    EXPECT_EQ(GetSoundHandlePosition(handle), 0);
    DeleteSoundHandle(handle, 0);
  }
}

// Passes further apart than the queued data lasts: the cursor overtakes the
// write cursor. The next pass fills on from the cursor, so that from then on
// the ring ahead of the cursor holds the data at the reported position.
TEST_F(StreamSoundTest, ACursorPastTheWriteCursorIsCaughtUp) {
  const SoundBytes pcm = PatternBytes(120000, 12);
  const int handle = StreamFromImage(MakePcmWave(1, kRate, 16, pcm));
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  const SoundRecord* record = GetSoundRecord(handle);
  const SoundOutputBuffer& ring = record->buffers[0];
  int stale = 0;
  for (const int step : {1000, 1000, 15000, 1000, 7000, 9000, 1000, 1000, 14000, 2000}) {
    SCOPED_TRACE(step);
    listener.Step(step);
    const int cursor = ring.positionSamples * 2;
    const int position = GetSoundHandlePosition(handle);
    const int queued = ((record->writeCursor - cursor) % 16000 + 16000) % 16000;
    ASSERT_GT(queued, 0) << "the pass wrote ahead of the cursor";
    ASSERT_LE(position + queued, static_cast<int>(pcm.size()));
    for (int i = 0; i < queued; ++i) {
      if (ring.samples[(cursor + i) % 16000] != pcm[position + i]) {
        ++stale;
        break;
      }
    }
  }
  EXPECT_EQ(stale, 0);
}

TEST_F(StreamSoundTest, ChangingTheLoopBitResetsOnlyAfterTheEnd) {
  // Longer than the ring, so the first plays do not reach the end of the data.
  const SoundBytes pcm = PatternBytes(40000, 4);
  const int handle = StreamFromImage(MakePcmWave(1, kRate, 16, pcm));
  RingListener listener(handle);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 0), 0);
  for (int i = 0; i < 3; ++i) listener.Step(kStep);
  StopSoundHandle(handle);
  EXPECT_EQ(GetSoundHandlePosition(handle), 3000);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 0), 0);
  listener.Step(kStep);
  EXPECT_EQ(GetSoundHandlePosition(handle), 4000) << "before the end nothing is reset";
  StopSoundHandle(handle);

  // Once more as a single play, stopped during the closing silence.
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  while (!GetSoundRecord(handle)->endReached) listener.Step(kStep);
  StopSoundHandle(handle);
  ASSERT_EQ(GetSoundRecord(handle)->lastSourceDone, 1);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 0), 0);
  EXPECT_EQ(GetSoundHandlePosition(handle), 0);
  listener.heard.clear();
  for (int i = 0; i < 60; ++i) listener.Step(kStep);
  SoundBytes twice(pcm);
  twice.insert(twice.end(), pcm.begin(), pcm.end());
  EXPECT_TRUE(std::equal(listener.heard.begin(), listener.heard.end(), twice.begin()));
}

TEST_F(StreamSoundTest, PlayingAgainWithoutRestartIsRefused) {
  const int handle = StreamFromImage(MakePcmWave(1, kRate, 16, PatternBytes(20000, 5)));
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 0), 0);
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 0), -1);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 1), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
}

TEST_F(StreamSoundTest, SourcesPlayInTurnAndRefuseAPosition) {
  const SoundBytes first = PatternBytes(4000, 6);
  const SoundBytes second = PatternBytes(6000, 7);
  const SoundBytes firstWave = MakePcmWave(1, kRate, 16, first);
  const SoundBytes secondWave = MakePcmWave(1, kRate, 16, second);
  const SoundBytes otherRate = MakePcmWave(1, 11025, 16, second);
  const int handle = AddSoundData(-1);
  ASSERT_EQ(AddStreamSoundMemory(firstWave.data(), static_cast<int>(firstWave.size()), 0, handle,
                                 kSourceDecodedImage, -1),
            0);
  EXPECT_EQ(AddStreamSoundMemory(otherRate.data(), static_cast<int>(otherRate.size()), 0, handle,
                                 kSourceFileImage, -1),
            -1);
  ASSERT_EQ(AddStreamSoundMemory(secondWave.data(), static_cast<int>(secondWave.size()), 0, handle,
                                 kSourceFileImage, -1),
            0);
  EXPECT_EQ(GetSoundTotalSamples(handle), 5000);
  EXPECT_EQ(SetSoundHandlePosition(0, handle), -1);
  EXPECT_EQ(SetSoundLoopPositionSamples(10, handle), -1);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  while (CheckSoundHandlePlaying(handle) == 1 && listener.heard.size() < 40000) {
    listener.Step(kStep);
  }
  SoundBytes both(first);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_TRUE(std::equal(both.begin(), both.end(), listener.heard.begin()));
  EXPECT_TRUE(IsSilent(listener.heard, both.size()));
}

TEST_F(StreamSoundTest, APositionSetWhilePlayingIsPlayedFrom) {
  const SoundBytes pcm = PatternBytes(48000, 8);
  const int handle = StreamFromImage(MakePcmWave(1, kRate, 16, pcm));
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  listener.Step(kStep);
  EXPECT_EQ(SetSoundHandlePosition(30000, handle), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
  listener.heard.clear();
  for (int i = 0; i < 10; ++i) listener.Step(kStep);
  EXPECT_TRUE(std::equal(listener.heard.begin(), listener.heard.end(), pcm.begin() + 30000));
  EXPECT_EQ(GetSoundHandlePosition(handle), 40000);
  EXPECT_EQ(SetSoundHandlePosition(48002, handle), -1);
}

TEST_F(StreamSoundTest, EndingTheLoopPlaysToTheEnd) {
  const SoundBytes pcm = PatternBytes(8000, 9);
  const SoundBytes wave = MakePcmWave(1, kRate, 16, pcm);
  const int handle = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
  ASSERT_EQ(SetSoundLoopPositionSamples(1000, handle), 0);
  ASSERT_EQ(SetSoundLoopPositionSamples(-1, handle), 0);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  int steps = 0;
  while (CheckSoundHandlePlaying(handle) == 1 && steps++ < 40) listener.Step(kStep);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
  EXPECT_TRUE(IsSilent(listener.heard, pcm.size()));
}

// A loop cleared while the sound plays once: what is already queued plays
// on round to the data's end, and the position follows it there.
TEST_F(StreamSoundTest, AClearedLoopPlaysOnToTheEndOfTheData) {
  const SoundBytes pcm = PatternBytes(40000, 14);
  const SoundBytes wave = MakePcmWave(1, kRate, 16, pcm);
  const int handle = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
  ASSERT_EQ(SetSoundLoopPositionSamples(3000, handle), 0);
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  while (listener.heard.size() < 45000) listener.Step(kStep);
  ASSERT_EQ(GetSoundHandlePosition(handle), 11000) << "looped round once";
  ASSERT_EQ(SetSoundLoopPositionSamples(-1, handle), 0);
  int steps = 0;
  while (CheckSoundHandlePlaying(handle) == 1 && steps++ < 60) {
    const int heard = static_cast<int>(listener.heard.size());
    ASSERT_EQ(GetSoundHandlePosition(handle), std::min(6000 + heard - 40000, 40000))
        << "after " << heard << " bytes";
    listener.Step(kStep);
  }
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
  SoundBytes expected(pcm);
  expected.insert(expected.end(), pcm.begin() + 6000, pcm.end());
  ASSERT_GE(listener.heard.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), listener.heard.begin()));
  EXPECT_TRUE(IsSilent(listener.heard, expected.size()));
}

// Between the cursor passing the last data byte and the pass that stops the
// ring, the position stays at the end of the data.
TEST_F(StreamSoundTest, ThePositionNeverPassesTheEndOfTheData) {
  const struct {
    int channels, rate, bits, bytes, step;
  } cases[] = {{1, 22050, 16, 22050, 1470}, {2, 8000, 8, 4800, 320}, {2, 44100, 16, 52920, 7056}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " x " << c.bits << " bits at " << c.rate);
    const SoundBytes pcm = PatternBytes(c.bytes, 15);
    const int handle = StreamFromImage(MakePcmWave(c.channels, c.rate, c.bits, pcm));
    ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
    RingListener listener(handle);
    int steps = 0;
    bool positionsRight = true;  // the first wrong one is reported
    int highest = 0;
    while (CheckSoundHandlePlaying(handle) == 1 && steps++ < 100) {
      listener.Move(c.step);
      const int heard = static_cast<int>(listener.heard.size());
      const int position = GetSoundHandlePosition(handle);
      if (positionsRight && position != std::min(heard, c.bytes)) {
        positionsRight = false;
        ADD_FAILURE() << "after " << heard << " bytes the position is " << position;
      }
      highest = std::max(highest, position);
      listener.Refill();
    }
    EXPECT_LE(highest, c.bytes) << "the highest position read";
    EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
    EXPECT_GT(listener.heard.size(), pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), listener.heard.begin()));
    DeleteSoundHandle(handle, 0);
  }
}

// How many of the bytes heard from the given byte on are the sound's own
// data at the same place.
int OwnBytesFrom(const SoundBytes& heard, const SoundBytes& pcm, size_t from) {
  int own = 0;
  for (size_t i = from; i < heard.size() && i < pcm.size(); ++i) own += heard[i] == pcm[i];
  return own;
}

// Two streams on one ring, the second borrowing the first's. Whichever took
// the ring over, the other one resumed without a restart plays its own data
// on from where it stopped, not what the ring holds of the other.
TEST_F(StreamSoundTest, AStreamResumedAfterAnotherUsedItsRingPlaysItsOwnData) {
  const SoundBytes ownerPcm = PatternBytes(40000, 16);
  const SoundBytes borrowerPcm = PatternBytes(40000, 17);
  const SoundBytes ownerWave = MakePcmWave(1, kRate, 16, ownerPcm);
  const SoundBytes borrowerWave = MakePcmWave(1, kRate, 16, borrowerPcm);
  const struct {
    bool ownerFirst;
    bool stopFirst;  // false: the second play takes the ring by force
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.ownerFirst ? "owner" : "borrower") << " first, "
                                    << (c.stopFirst ? "stopped" : "taken by force"));
    SetSoundCreateType(kSoundCreateStreamImage);
    const int owner =
        CreateSoundHandleFromMemory(ownerWave.data(), static_cast<int>(ownerWave.size()), 1, -1);
    const int borrower = CreateSoundHandleFromMemory(
        borrowerWave.data(), static_cast<int>(borrowerWave.size()), 1, owner);
    SetSoundCreateType(kSoundCreateMemory);
    ASSERT_NE(owner, -1);
    ASSERT_NE(borrower, -1);
    ASSERT_EQ(GetSoundRecord(borrower)->bufferOwner, owner);
    const int first = c.ownerFirst ? owner : borrower;
    const int second = c.ownerFirst ? borrower : owner;
    const SoundBytes& firstPcm = c.ownerFirst ? ownerPcm : borrowerPcm;
    const SoundBytes& secondPcm = c.ownerFirst ? borrowerPcm : ownerPcm;
    RingListener firstListener(first);
    RingListener secondListener(second);
    ASSERT_EQ(PlaySoundHandle(first, kSoundPlayBackground, 0), 0);
    for (int i = 0; i < 3; ++i) firstListener.Step(kStep);
    if (c.stopFirst) StopSoundHandle(first);
    ASSERT_EQ(PlaySoundHandle(second, kSoundPlayBackground, 0), 0);
    EXPECT_EQ(CheckSoundHandlePlaying(first), 0);
    for (int i = 0; i < 3; ++i) secondListener.Step(kStep);
    StopSoundHandle(second);
    ASSERT_EQ(PlaySoundHandle(first, kSoundPlayBackground, 0), 0);
    for (int i = 0; i < 10; ++i) firstListener.Step(kStep);
    StopSoundHandle(first);
    ASSERT_EQ(PlaySoundHandle(second, kSoundPlayBackground, 0), 0);
    for (int i = 0; i < 3; ++i) secondListener.Step(kStep);
    EXPECT_TRUE(std::equal(firstListener.heard.begin(), firstListener.heard.end(),
                           firstPcm.begin()));
    EXPECT_TRUE(std::equal(secondListener.heard.begin(), secondListener.heard.end(),
                           secondPcm.begin()));
    EXPECT_EQ(OwnBytesFrom(firstListener.heard, firstPcm, 3000), 10000)
        << "of the 10000 bytes the first heard after its resume";
    EXPECT_EQ(OwnBytesFrom(secondListener.heard, secondPcm, 3000), 3000)
        << "of the 3000 bytes the second heard after its resume";
    EXPECT_EQ(GetSoundHandlePosition(first), 13000);
    EXPECT_EQ(GetSoundHandlePosition(second), 6000);
    DeleteSoundHandle(borrower, 0);
    DeleteSoundHandle(owner, 0);
  }
}

using StreamSoundPassTest = StartedLibraryTest;

// On a machine with one processor no thread refills the rings: the library's
// message pass does, pass by pass.
TEST_F(StreamSoundPassTest, OneProcessorRefillsThroughTheMessagePass) {
  SystemInfo& info = GetSystemState().info;
  const int processors = info.processorCount;
  TerminateSoundSystem();
  info.processorCount = 1;
  ASSERT_EQ(InitializeSoundSystem(), 0);
  GetSoundSystemState().softwareMixing = 1;
  EXPECT_EQ(GetSoundSystemState().thread, nullptr);
  const SoundBytes pcm = PatternBytes(40000, 10);
  const int handle = StreamFromImage(MakePcmWave(1, kRate, 16, pcm));
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  // Well past the three quarters of a second the first fill wrote.
  for (int i = 0; i < 30; ++i) {
    listener.Move(kStep);
    ASSERT_EQ(PumpMessages(), 0);
  }
  EXPECT_TRUE(std::equal(listener.heard.begin(), listener.heard.end(), pcm.begin()));
  EXPECT_EQ(GetSoundHandlePosition(handle), 30000);
  DeleteSoundHandle(handle, 0);
  TerminateSoundSystem();
  GetSoundSystemState().softwareMixing = 0;
  info.processorCount = processors;
  EXPECT_EQ(InitializeSoundSystem(), 0);
}

TEST(StreamSoundThreadTest, TheThreadRefillsAndStopsWithTheHandshake) {
  int handle = -1;
  {
    SoundSystemScope sound({.processorCount = 2});
    ASSERT_NE(GetSoundSystemState().thread, nullptr);
    EXPECT_EQ(GetThreadPriority(GetSoundSystemState().thread), THREAD_PRIORITY_TIME_CRITICAL);
    handle = StreamFromImage(MakePcmWave(1, kRate, 16, PatternBytes(40000, 11)));
    ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
    SoundRecord* record = GetSoundRecord(handle);
    const int before = record->writeCursor;
    for (int i = 0; i < 100 && record->writeCursor == before; ++i) Sleep(10);
    EXPECT_NE(record->writeCursor, before);
  }
  EXPECT_EQ(GetSoundSystemState().thread, nullptr);
  EXPECT_EQ(GetSoundSystemState().threadStop, kSoundThreadStopped);
}

// The same ring on a real device buffer, refilled by the sound thread while
// the device plays it: whenever the refill is held off, the bytes queued from
// the device's play cursor to the write cursor are the sound's data from the
// reported position on, through loop-backs to the loop start.
TEST(StreamSoundThreadTest, TheDeviceRingHoldsTheDataAheadOfTheCursor) {
  SoundSystemScope sound({.processorCount = 2, .softwareBuffers = false});
  struct Case {
    int bytes, loopSample;
  };
  // A loop longer than the ring, and one shorter than a pass.
  const Case cases[] = {{40000, 3000}, {40000, 19680}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, loop at " << c.loopSample);
    const SoundBytes pcm = PatternBytes(c.bytes, 13);
    const SoundBytes wave = MakePcmWave(1, kRate, 16, pcm);
    const int handle =
        CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 1, -1);
    ASSERT_NE(handle, -1);
    ASSERT_EQ(SetSoundLoopPositionSamples(c.loopSample, handle), 0);
    ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 1), 0);
    const int loopBytes = c.loopSample * 2;
    auto dataAt = [&](int64_t index) {
      if (index >= c.bytes) index = loopBytes + (index - c.bytes) % (c.bytes - loopBytes);
      return pcm[static_cast<size_t>(index)];
    };
    int checks = 0, wrong = 0;
    for (int look = 0; look < 60; ++look) {
      Sleep(15);
      SoundLockHolder lock;
      SoundRecord* record = GetSoundRecord(handle);
      SoundOutputBuffer* ring = &record->buffers[0];
      int cursor = 0;
      ASSERT_EQ(GetOutputBufferPlayCursor(ring, &cursor), 0);
      UpdateStreamPlayPosition(handle, cursor);
      const int ringBytes = record->ringBytes;
      const int queued = ((record->writeCursor - cursor) % ringBytes + ringBytes) % ringBytes;
      if (queued == 0) continue;
      void* first = nullptr;
      void* second = nullptr;
      int firstBytes = 0, secondBytes = 0;
      ASSERT_EQ(LockOutputBuffer(cursor, ring, queued, &first, &firstBytes, &second, &secondBytes), 0);
      SoundBytes ahead(static_cast<uint8_t*>(first), static_cast<uint8_t*>(first) + firstBytes);
      if (second) ahead.insert(ahead.end(), static_cast<uint8_t*>(second), static_cast<uint8_t*>(second) + secondBytes);
      UnlockOutputBuffer(ring, first, 0, second, 0);
      ++checks;
      // The device reads a little ahead of the cursor it reports; the bytes
      // it may already hold are not compared.
      for (size_t i = 64; i < ahead.size(); ++i) {
        if (ahead[i] != dataAt(record->playPosition + static_cast<int64_t>(i))) {
          ++wrong;
          break;
        }
      }
    }
    EXPECT_GT(checks, 30);
    EXPECT_EQ(wrong, 0);
    StopSoundHandle(handle);
    DeleteSoundHandle(handle, 0);
  }
}

TEST(StreamSoundThreadTest, PlayAndWaitReturnsAtTheEndOnTheDevice) {
  SoundSystemScope sound({.processorCount = 2, .softwareBuffers = false});
  const int handle =
      StreamFromImage(MakePcmWave(2, 44100, 16, ToneSamples16(44100, 2, 13230, 440)));
  ASSERT_NE(handle, -1);
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayAndWait, 1), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
  EXPECT_EQ(GetSoundHandlePosition(handle), 0);
}

}  // namespace
