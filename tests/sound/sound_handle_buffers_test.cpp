// The buffers of memory sounds on the real DirectSound device, through a
// wrapper that refuses what a device may refuse. (Wine's own device takes the
// first choice of flags and every duplicate: the row "nothing refused".)
#include <windows.h>
#include <dsound.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrel.h"
#include "sound/sound_handles.h"
#include "sound/sound_loading.h"
#include "sound/sound_state.h"
#include "support/file_fixtures.h"
#include "support/log_capture.h"
#include "support/refusing_direct_sound.h"
#include "support/sound_fixtures.h"

namespace {

// Buffer 0 is asked with 0x80E2 (global focus, volume, pan, frequency,
// static) and, refused, once more with 0xC2 (no global focus, no frequency);
// the others duplicate it, and the first refused duplicate ends the row with
// the sound keeping what was made. Both refused: the loader streams the
// sound through a ring (0x180E2) instead.
TEST(SoundHandleBuffersTest, RetriesRefusedFlagsAndKeepsTheBuffersMadeBeforeARefusedDuplicate) {
  const struct {
    const char* name;
    std::vector<DWORD> refused;
    int duplicatesTaken;
    int kind;
    int bufferCount;
    std::vector<DWORD> asked;
  } cases[] = {
      {"nothing refused", {}, -1, kSoundKindMemory, 10, {0x80E2}},
      {"the first flags refused", {0x80E2}, -1, kSoundKindMemory, 10, {0x80E2, 0xC2}},
      {"the fifth duplicate refused", {}, 4, kSoundKindMemory, 5, {0x80E2}},
      {"both flags refused", {0x80E2, 0xC2}, -1, kSoundKindStream, 1, {0x80E2, 0xC2, 0x180E2}},
  };
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  ASSERT_EQ(sound.result(), 0);
  IDirectSound* const real = GetSoundSystemState().directSound;
  const SoundBytes wave = MakePcmWave(1, 8000, 16, ToneSamples16(8000, 1, 4000, 440));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    RefusingDirectSound device(real, c.refused, c.duplicatesTaken);
    GetSoundSystemState().directSound = &device;
    const int handle = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 10, -1);
    GetSoundSystemState().directSound = real;
    EXPECT_EQ(device.askedFlags, c.asked);
    EXPECT_EQ(log.Read().find("DirectSoundBuffer の作成に失敗しました\r") != std::string::npos,
              c.kind == kSoundKindStream);
    ASSERT_NE(handle, -1);
    const SoundRecord* record = GetSoundRecord(handle);
    EXPECT_EQ(record->kind, c.kind);
    EXPECT_EQ(record->bufferCount, c.bufferCount);
    DSBCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(record->buffers[0].dsBuffer->GetCaps(&caps), S_OK);
    EXPECT_EQ(caps.dwFlags & 0x180E2, c.asked.back()) << "the device made what was asked last";
    EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 0), 0);
    EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
    EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
  }
}

// A sound whose ring the device refuses (a format it cannot play, or a
// device out of buffers) fails to load with -1 and its log lines, and
// leaves nothing behind; the program, the sound already playing and the
// next load go on. A 12-bit WAV is such a format for the platform's device:
// it refuses the memory buffers and the ring alike.
TEST(SoundHandleBuffersTest, ASoundTheDeviceCannotPlayFailsToLoadAndTheRestGoesOn) {
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  ASSERT_EQ(sound.result(), 0);
  IDirectSound* const real = GetSoundSystemState().directSound;
  const SoundBytes good = MakePcmWave(1, 8000, 16, ToneSamples16(8000, 1, 4000, 440));
  WaveFormat twelveBits = MakePcmWaveFormat(2, 22050, 12);
  twelveBits.blockAlign = 4;
  twelveBits.avgBytesPerSec = 4 * 22050;
  const SoundBytes refused = MakeWaveImage(twelveBits, PatternBytes(4 * 22050, 7));
  WriteFileBytes("twelve.wav", refused);
  WriteFileBytes("good.wav", good);
  const int playing = CreateSoundHandleFromMemory(good.data(), static_cast<int>(good.size()), 1, -1);
  ASSERT_NE(playing, -1);
  ASSERT_EQ(PlaySoundHandle(playing, kSoundPlayLoop, 1), 0);
  const std::vector<DWORD> everyBuffer = {kMemoryFlagsFirst, kMemoryFlagsRetry, kRingFlags};
  const struct {
    const char* name;
    const SoundBytes* image;
    const char* file;  // null: loaded from memory
    int createType;
    bool refusingDevice;
    std::vector<const char*> lines;
  } cases[] = {
      {"12-bit, decoded into memory", &refused, nullptr, kSoundCreateMemory, false,
       {"DirectSoundBuffer の作成に失敗しました\r\n", "ストリーム風サウンドバッファの作成に失敗しました",
        "ＷＡＶファイルのストリームイメージのセットアップに失敗しました \r\n"}},
      {"12-bit file, decoded into memory", nullptr, "twelve.wav", kSoundCreateMemory, false,
       {"ストリーム風サウンドバッファの作成に失敗しました",
        "右記の音声ファイルのロードに失敗しました_2：twelve.wav"}},
      {"12-bit, streamed from a copy", &refused, nullptr, kSoundCreateStreamImage, false,
       {"ストリーム風サウンドバッファの作成に失敗しました",
        "ＷＡＶファイルのストリームイメージのセットアップに失敗しました \r\n"}},
      {"12-bit file, streamed from the file", nullptr, "twelve.wav", kSoundCreateStreamFile, false,
       {"ストリーム風サウンドバッファの作成に失敗しました",
        "右記のＷＡＶファイルのセットアップに失敗しました：twelve.wav \r\n"}},
      {"16-bit on a device that refuses every buffer", nullptr, "good.wav", kSoundCreateMemory,
       true,
       {"DirectSoundBuffer の作成に失敗しました\r\n", "ストリーム風サウンドバッファの作成に失敗しました",
        "右記の音声ファイルのロードに失敗しました_2：good.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int soundsBefore = GetSoundSystemState().sounds.count;
    const MemoryTotals memoryBefore = CurrentMemoryTotals();
    LogCapture log;
    RefusingDirectSound device(real, everyBuffer, -1);
    if (c.refusingDevice) GetSoundSystemState().directSound = &device;
    SetSoundCreateType(c.createType);
    const int handle =
        c.file ? LoadSoundFileToHandle(c.file, 1, -1)
               : CreateSoundHandleFromMemory(c.image->data(), static_cast<int>(c.image->size()), 1, -1);
    SetSoundCreateType(kSoundCreateMemory);
    GetSoundSystemState().directSound = real;
    EXPECT_EQ(handle, -1);
    const std::string text = log.Read();
    for (const char* line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(GetSoundSystemState().sounds.count, soundsBefore) << "nothing is left behind";
    EXPECT_EQ(CurrentMemoryTotals(), memoryBefore) << "nothing is left behind";
    EXPECT_EQ(CheckSoundHandlePlaying(playing), 1) << "the playing sound goes on";
  }
  const int next = LoadSoundFileToHandle("good.wav", 1, -1);
  EXPECT_NE(next, -1);
  EXPECT_EQ(PlaySoundHandle(next, kSoundPlayBackground, 1), 0);
  EXPECT_EQ(DeleteAllSoundHandles(0), 0);
}

// A loop position turns a memory sound into a stream; when the device
// refuses the ring, the sound stays the memory sound it was and plays.
TEST(SoundHandleBuffersTest, ALoopPositionWhoseRingIsRefusedLeavesTheMemorySound) {
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  ASSERT_EQ(sound.result(), 0);
  IDirectSound* const real = GetSoundSystemState().directSound;
  const SoundBytes pcm = ToneSamples16(8000, 1, 8000, 440);
  const SoundBytes wave = MakePcmWave(1, 8000, 16, pcm);
  const int handle = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 2, -1);
  ASSERT_NE(handle, -1);
  ASSERT_EQ(SetSoundHandleVolume(6000, handle), 0);
  LogCapture log;
  RefusingDirectSound device(real, {kRingFlags}, -1);
  GetSoundSystemState().directSound = &device;
  EXPECT_EQ(SetSoundLoopPositionMs(250, handle), 0) << "the inner result is not passed on";
  EXPECT_EQ(SetSoundLoopPositionSamples(2000, handle), -1);
  EXPECT_EQ(ConvertSoundHandleToStream(handle), -1);
  GetSoundSystemState().directSound = real;
  EXPECT_EQ(device.askedFlags, std::vector<DWORD>(3, kRingFlags));
  EXPECT_NE(log.Read().find("ストリームサウンドハンドルの作成に失敗しました\r\n"), std::string::npos);
  const SoundRecord* record = GetSoundRecord(handle);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, kSoundKindMemory);
  EXPECT_EQ(record->bufferCount, 2);
  ASSERT_EQ(record->pcmBytes, static_cast<int>(pcm.size()));
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), record->pcm));
  EXPECT_EQ(GetSoundHandleVolume(handle), 6000);
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
  // With the ring granted the same call converts it.
  EXPECT_EQ(SetSoundLoopPositionMs(250, handle), 0);
  EXPECT_EQ(GetSoundRecord(handle)->kind, kSoundKindStream);
  EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
}

}  // namespace
