#include "sound/sound_handles.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include <limits.h>
#include <stdarg.h>
#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "sound/music.h"
#include "sound/output_buffer.h"
#include "sound/sound_handle_buffers.h"
#include "sound/sound_services.h"
#include "sound/sound_state.h"
#include "sound/stream_sound.h"
#include "support/library_session.h"
#include "support/log_capture.h"
#include "support/sound_fixtures.h"
#include "system/system_state.h"

namespace {

int MakeMemorySound(const SoundBytes& wave, int buffers) {
  return CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), buffers, -1);
}

// The processors the machine has, whatever the tests set in the library's
// record.
int MachineProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return static_cast<int>(info.dwNumberOfProcessors);
}

TEST(SoundHandlesTest, NothingWorksBeforeStartUp) {
  EXPECT_EQ(TerminateSoundSystem(), -1);
  EXPECT_EQ(ProcessStreamSounds(), -1);
  EXPECT_EQ(ProcessSoftSoundPlayers(), -1);
  EXPECT_EQ(ProcessMusicPlayState(), -1);
  EXPECT_EQ(AddSoundData(-1), -1);
  EXPECT_EQ(LoadSoundFileToHandle("none.wav", 1, -1), -1);
  EXPECT_EQ(PlaySoundHandle(0x10000000, kSoundPlayBackground, 1), -1);
  EXPECT_EQ(DeleteAllSoundHandles(0), -1);
}

// Lines of the log text from the one that starts with `first` to the one
// that starts with `last`, each with its time taken off.
std::vector<std::string> LogLinesBetween(const std::string& text, const std::string& first,
                                         const std::string& last) {
  std::vector<std::string> lines;
  size_t at = 0;
  bool inside = false;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 2;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) line = line.substr(colon + 1);
    if (line.compare(0, first.size(), first) == 0) inside = true;
    if (inside) lines.push_back(line);
    if (inside && line.compare(0, last.size(), last) == 0) break;
  }
  return lines;
}

std::string Formatted(const char* format, ...) {
  char text[512];
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// Start-up logs, line by line: the steps, then one level deeper the device
// with its capabilities (a line per enumerated device one level deeper
// still), and the end; shut-down logs its end.
TEST(SoundHandlesTest, StartsOnceLogsTheDeviceAndEnds) {
  LogCapture log;
  DSCAPS caps = {};
  caps.dwSize = sizeof caps;
  {
    SoundSystemScope sound;
    ASSERT_EQ(sound.result(), 0);
    EXPECT_TRUE(IsSoundSystemStarted());
    EXPECT_EQ(InitializeSoundSystem(), -1) << "a second start-up changes nothing";
    EXPECT_EQ(GetSoundSystemState().thread, nullptr) << "one processor: no sound thread";
    EXPECT_NE(GetSoundSystemState().silentBuffer, nullptr);
    ASSERT_EQ(GetSoundSystemState().directSound->GetCaps(&caps), DS_OK);
  }
  EXPECT_FALSE(IsSoundSystemStarted());
  EXPECT_EQ(TerminateSoundSystem(), -1);
  auto okOrNo = [&](DWORD flag) { return (caps.dwFlags & flag) ? "OK" : "NO"; };
  const std::vector<std::string> expected = {
      "DirectSound の初期化を行います",
      "DirectSound インターフェースの取得を行います....  成功",
      "引き続きインターフェースの初期化処理...  成功",
      "\tDirectSound デバイスを列挙します",
      Formatted("\t最大サンプリングレート:%.2fKHz 最小サンプリングレート:%.2fKHz "
                "総サウンドメモリ領域:%.2fKB 空きサウンドメモリ領域:%.2fKB ",
                caps.dwMaxSecondarySampleRate / 1000.0, caps.dwMinSecondarySampleRate / 1000.0,
                caps.dwTotalHwMemBytes / 1024.0, caps.dwFreeHwMemBytes / 1024.0),
      "\t利用可能サンプリング精度",
      Formatted("\t プライマリ １６bit = %s  ８bit = %s  セカンダリ １６bit = %s  ８bit = %s ",
                okOrNo(DSCAPS_PRIMARY16BIT), okOrNo(DSCAPS_PRIMARY8BIT),
                okOrNo(DSCAPS_SECONDARY16BIT), okOrNo(DSCAPS_SECONDARY8BIT)),
      "\t利用可能チャンネル",
      Formatted("\t プライマリ MONO = %s  STEREO = %s  セカンダリ MONO = %s  STEREO = %s ",
                okOrNo(DSCAPS_PRIMARYMONO), okOrNo(DSCAPS_PRIMARYSTEREO),
                okOrNo(DSCAPS_SECONDARYMONO), okOrNo(DSCAPS_SECONDARYSTEREO)),
      "DirectSound の初期化は正常に終了しました",
  };
  const std::string text = log.Read();
  std::vector<std::string> lines =
      LogLinesBetween(text, "DirectSound の初期化を行います", "DirectSound の初期化は正常に終了しました");
  // The devices: at least the default one, each as "モジュール名:" with the
  // module right-aligned in 15 columns.
  const std::string device = "\t\tモジュール名:";
  int devices = 0;
  for (auto line = lines.begin(); line != lines.end();) {
    if (line->compare(0, device.size(), device) == 0) {
      EXPECT_NE(line->find("  ドライバ記述:"), std::string::npos) << *line;
      EXPECT_GE(line->find("  ドライバ記述:"), device.size() + 15) << *line;
      line = lines.erase(line);
      ++devices;
    } else {
      ++line;
    }
  }
  EXPECT_GE(devices, 1);
  EXPECT_EQ(lines, expected) << text;
  EXPECT_NE(text.find("DirectSound の終了処理は正常に終了しました\r\n"), std::string::npos);
}

TEST(SoundHandlesTest, PrimaryFormatFollowsTheDevice) {
  struct Case {
    bool stereo, sixteen;
    int maxRate, channels, rate, bits;
  };
  const Case cases[] = {{true, true, 48000, 2, 44100, 16},
                        {true, true, 44100, 2, 44100, 16},
                        {false, false, 22050, 1, 22050, 8}};
  for (const Case& c : cases) {
    const WaveFormat format = MakePrimaryBufferFormat(c.stereo, c.sixteen, c.maxRate);
    EXPECT_EQ(format.channels, c.channels);
    EXPECT_EQ(format.samplesPerSec, static_cast<uint32_t>(c.rate));
    EXPECT_EQ(format.bitsPerSample, c.bits);
    EXPECT_EQ(format.avgBytesPerSec, static_cast<uint32_t>(c.rate * c.channels * c.bits / 8));
  }
}

TEST(SoundHandlesTest, TheLibraryStartsAndEndsSound) {
  ResetWindowSettings();
  {
    LibraryOptions options;
    options.title = UniqueWindowTitle("sound");
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
    EXPECT_TRUE(IsSoundSystemStarted());
    EXPECT_EQ(ProcessMusicPlayState(), 0);
  }
  EXPECT_FALSE(IsSoundSystemStarted());
}

TEST(SoundHandlesTest, TableFillsUpAndReusesAFreedSlot) {
  SoundSystemScope sound;
  LogCapture log;
  std::vector<int> handles;
  for (int i = 0; i < kSoundHandleLimit; ++i) {
    const int handle = AddSoundData(-1);
    ASSERT_NE(handle, -1) << i;
    handles.push_back(handle);
  }
  EXPECT_EQ(AddSoundData(-1), -1);
  EXPECT_NE(log.Read().find("サウンドの数が許容量を越えました"), std::string::npos);
  ASSERT_EQ(DeleteSoundHandle(handles[100], 0), 0);
  const int reused = AddSoundData(-1);
  EXPECT_EQ(reused & 0xFFFF, 100);
  EXPECT_EQ(DeleteAllSoundHandles(0), 0);
  EXPECT_EQ(GetSoundSystemState().sounds.count, 0);
  EXPECT_EQ(GetSoundSystemState().sounds.endIndex, 0);
}

TEST(SoundHandlesTest, CheckIdsWrapAndAStaleHandleIsRefused) {
  SoundSystemScope sound;
  const int first = AddSoundData(-1);
  const int firstCheck = (first >> 16) & 0x7FF;
  EXPECT_EQ(first & 0x78000000, 0x10000000);
  DeleteSoundHandle(first, 0);
  int handle = -1;
  for (int i = 1; i <= kHandleCheckCount; ++i) {
    handle = AddSoundData(-1);
    EXPECT_EQ((handle >> 16) & 0x7FF, (firstCheck + i) % kHandleCheckCount);
    EXPECT_EQ(handle & 0xFFFF, 0);
    if (i < kHandleCheckCount) DeleteSoundHandle(handle, 0);
  }
  // Slot 0 holds a record again, with the same check id as the first one.
  EXPECT_EQ(handle, first);
  DeleteSoundHandle(handle, 0);
  const int other = AddSoundData(-1);
  EXPECT_EQ(other & 0xFFFF, 0);
  EXPECT_EQ(GetSoundRecord(first), nullptr);
  EXPECT_EQ(DeleteSoundHandle(first, 0), -1);
  EXPECT_EQ(GetSoundRecord(-5), nullptr);
  EXPECT_EQ(GetSoundRecord(other | 0x8000), nullptr);
  DeleteSoundHandle(other, 0);
}

TEST(SoundHandlesTest, VolumeIsClampedOnEveryBuffer) {
  SoundSystemScope sound({.softwareBuffers = false});
  const int handle = MakeMemorySound(MakePcmWave(1, 8000, 16, PatternBytes(4000, 1)), 3);
  ASSERT_NE(handle, -1);
  SoundRecord* record = GetSoundRecord(handle);
  ASSERT_EQ(record->bufferCount, 3);
  const int cases[][3] = {{10000, 0, 10000}, {0, -10000, 0}, {20000, 0, 10000}, {-5, -10000, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetSoundHandleVolume(c[0], handle), 0);
    for (int i = 0; i < record->bufferCount; ++i) {
      int level = 1;
      GetOutputBufferVolume(&record->buffers[i], &level);
      EXPECT_EQ(level, c[1]) << c[0] << " buffer " << i;
    }
    EXPECT_EQ(GetSoundHandleVolume(handle), c[2]);
  }
  EXPECT_EQ(SetSoundHandlePan(-30000, handle), 0);
  EXPECT_EQ(GetSoundHandlePan(handle), -10000);
  EXPECT_EQ(SetSoundHandleFrequency(-1, handle), 0);
  EXPECT_EQ(GetSoundHandleFrequency(handle), 8000);
  EXPECT_EQ(GetSoundHandleTotalTimeMs(handle), 250);
  EXPECT_EQ(GetSoundTotalSamples(handle), 2000);
}

TEST(SoundHandlesTest, PlayAndWaitReturnsWhenTheSoundEnds) {
  SoundSystemScope sound({.softwareBuffers = false});
  const int handle =
      MakeMemorySound(MakePcmWave(2, 44100, 16, ToneSamples16(44100, 2, 2205, 440)), 1);
  ASSERT_NE(handle, -1);
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayAndWait, 1), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
}

TEST(SoundHandlesTest, PlaysTakeTheBuffersRoundRobin) {
  SoundSystemScope sound;
  const int handle = MakeMemorySound(MakePcmWave(1, 8000, 16, PatternBytes(4000, 2)), 3);
  ASSERT_NE(handle, -1);
  SoundRecord* record = GetSoundRecord(handle);
  ASSERT_EQ(record->bufferCount, 3);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
  for (int expected : {1, 2, 0}) {
    EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 0), 0);
    EXPECT_EQ(record->currentBuffer, expected);
    EXPECT_EQ(record->buffers[expected].playing, 1);
  }
  // The fourth play finds buffer 1 still sounding and leaves it alone.
  record->buffers[1].positionSamples = 7;
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 0), 0);
  EXPECT_EQ(record->currentBuffer, 1);
  EXPECT_EQ(record->buffers[1].positionSamples, 7);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
  // With restart it starts again from the top.
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 1), 0);
  EXPECT_EQ(record->buffers[2].positionSamples, 0);
  EXPECT_EQ(record->buffers[2].looping, 1);
  EXPECT_EQ(StopSoundHandle(handle), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
}

TEST(SoundHandlesTest, ABorrowedRingOutlivesItsDelete) {
  SoundSystemScope sound;
  const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(20000, 3));
  const int owner = AddSoundData(-1);
  const int borrower = AddSoundData(-1);
  const int size = static_cast<int>(wave.size());
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, owner, kSourceFileImage, -1), 0);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, borrower, kSourceFileImage, owner), 0);
  EXPECT_EQ(GetSoundRecord(borrower)->bufferOwner, owner);
  EXPECT_EQ(GetSoundRecord(owner)->borrowerCount, 1);
  EXPECT_EQ(DeleteSoundHandle(owner, 0), 0);
  ASSERT_NE(GetSoundRecord(owner), nullptr);
  EXPECT_EQ(GetSoundRecord(owner)->deletePending, 1);
  EXPECT_EQ(DeleteSoundHandle(borrower, 0), 0);
  EXPECT_EQ(GetSoundRecord(owner), nullptr);
  EXPECT_EQ(GetSoundSystemState().sounds.count, 0);
}

// A stream that plays through another's ring sounds with its own volume, pan
// and frequency, and the owner, played again, with its own.
TEST(SoundHandlesTest, ABorrowerPlaysTheRingWithItsOwnSettings) {
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(20000, 3));
  const int size = static_cast<int>(wave.size());
  const int owner = AddSoundData(-1);
  const int borrower = AddSoundData(-1);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, owner, kSourceFileImage, -1), 0);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, borrower, kSourceFileImage, owner), 0);
  ASSERT_EQ(GetSoundRecord(borrower)->bufferOwner, owner);
  const struct Settings {
    int handle, volume, pan, frequency;
  } plays[] = {{owner, 9000, -3000, 8000}, {borrower, 4000, 2500, 11025}, {owner, 9000, -3000, 8000}};
  for (const Settings& s : {plays[0], plays[1]}) {
    ASSERT_EQ(SetSoundHandleVolume(s.volume, s.handle), 0);
    ASSERT_EQ(SetSoundHandlePan(s.pan, s.handle), 0);
    ASSERT_EQ(SetSoundHandleFrequency(s.frequency, s.handle), 0);
  }
  SoundOutputBuffer* ring = &GetSoundRecord(owner)->buffers[0];
  for (const Settings& s : plays) {
    SCOPED_TRACE(s.handle == owner ? "the owner" : "the borrower");
    ASSERT_EQ(PlaySoundHandle(s.handle, kSoundPlayLoop, 1), 0);
    int volume = 0, pan = 0, frequency = 0;
    GetOutputBufferVolume(ring, &volume);
    GetOutputBufferPan(ring, &pan);
    GetOutputBufferFrequency(ring, &frequency);
    // The device's volume is in hundredths of a decibel below full.
    EXPECT_EQ(volume, s.volume - 10000);
    EXPECT_EQ(pan, s.pan);
    EXPECT_EQ(frequency, s.frequency);
    EXPECT_EQ(GetSoundHandleVolume(s.handle), s.volume);
    StopSoundHandle(s.handle);
  }
  DeleteSoundHandle(borrower, 0);
  DeleteSoundHandle(owner, 0);
}

// The ring holds the settings of the stream that played on it last; every
// stream that shares it answers its own settings, whichever played last.
TEST(SoundHandlesTest, StreamsSharingARingAnswerTheirOwnSettings) {
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(20000, 3));
  const int size = static_cast<int>(wave.size());
  const int owner = AddSoundData(-1);
  const int borrower = AddSoundData(-1);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, owner, kSourceFileImage, -1), 0);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, borrower, kSourceFileImage, owner), 0);
  ASSERT_EQ(GetSoundRecord(borrower)->bufferOwner, owner);
  const struct Settings {
    const char* name;
    int handle, volume, pan, frequency;
  } owners = {"the owner", owner, 9000, -3000, 8000},
    borrowers = {"the borrower", borrower, 4000, 2500, 11025};
  for (const Settings& s : {owners, borrowers}) {
    ASSERT_EQ(SetSoundHandleVolume(s.volume, s.handle), 0);
    ASSERT_EQ(SetSoundHandlePan(s.pan, s.handle), 0);
    ASSERT_EQ(SetSoundHandleFrequency(s.frequency, s.handle), 0);
  }
  auto expectOwnSettings = [](const Settings& s) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(GetSoundHandleVolume(s.handle), s.volume);
    EXPECT_EQ(GetSoundHandlePan(s.handle), s.pan);
    EXPECT_EQ(GetSoundHandleFrequency(s.handle), s.frequency);
  };
  expectOwnSettings(owners);
  expectOwnSettings(borrowers);
  for (const int played : {borrower, owner, borrower}) {
    SCOPED_TRACE(played == owner ? "after the owner played" : "after the borrower played");
    ASSERT_EQ(PlaySoundHandle(played, kSoundPlayLoop, 1), 0);
    expectOwnSettings(owners);
    expectOwnSettings(borrowers);
    StopSoundHandle(played);
    expectOwnSettings(owners);
    expectOwnSettings(borrowers);
  }
  DeleteSoundHandle(borrower, 0);
  DeleteSoundHandle(owner, 0);
}

// The settings a device buffer holds, read from the buffer itself.
namespace buffer_settings {

enum class Setting { kVolume, kPan, kFrequency };
// A frequency the device refuses or clamps: it keeps a rate of its own range.
constexpr int kDeviceChooses = INT_MIN;

int SetOnHandle(Setting setting, int value, int handle) {
  return setting == Setting::kVolume ? SetSoundHandleVolume(value, handle)
         : setting == Setting::kPan  ? SetSoundHandlePan(value, handle)
                                     : SetSoundHandleFrequency(value, handle);
}

int AnswerOf(Setting setting, int handle) {
  return setting == Setting::kVolume ? GetSoundHandleVolume(handle)
         : setting == Setting::kPan  ? GetSoundHandlePan(handle)
                                     : GetSoundHandleFrequency(handle);
}

int HeldBy(Setting setting, SoundOutputBuffer* buffer) {
  int value = INT_MIN;
  const int result = setting == Setting::kVolume ? GetOutputBufferVolume(buffer, &value)
                     : setting == Setting::kPan  ? GetOutputBufferPan(buffer, &value)
                                                 : GetOutputBufferFrequency(buffer, &value);
  EXPECT_EQ(result, 0);
  return value;
}

// The getter answers the buffer's value; volume as 0..10000 above the
// device's hundredths of a decibel below full.
int AnswerFor(Setting setting, int held) {
  return setting == Setting::kVolume ? held + 10000 : held;
}

}  // namespace buffer_settings

// One file image loaded as a memory sound and as a stream of its own ring,
// both playing. Each setting, made on both, reaches each one's buffer as the
// device takes it, and each getter answers what its buffer holds: a
// frequency outside the device's range is not what the buffer plays, so
// neither sound may answer it.
TEST(SoundHandlesTest, AStreamAndAMemorySoundAnswerWhatTheirBuffersHold) {
  using namespace buffer_settings;
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  ASSERT_EQ(sound.result(), 0);
  DSCAPS caps = {};
  caps.dwSize = sizeof caps;
  ASSERT_EQ(GetSoundSystemState().directSound->GetCaps(&caps), DS_OK);
  const int lowest = static_cast<int>(caps.dwMinSecondarySampleRate);
  const int highest = static_cast<int>(caps.dwMaxSecondarySampleRate);
  ASSERT_LT(lowest, 11025);
  ASSERT_GT(highest, 22050);
  const SoundBytes wave = MakePcmWave(1, 11025, 16, PatternBytes(22050, 4));
  const int memory = MakeMemorySound(wave, 1);
  ASSERT_NE(memory, -1);
  const int stream = AddSoundData(-1);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), static_cast<int>(wave.size()), 0, stream,
                                 kSourceFileImage, -1),
            0);
  ASSERT_EQ(GetSoundRecord(stream)->kind, kSoundKindStream);
  ASSERT_EQ(PlaySoundHandle(memory, kSoundPlayLoop, 1), 0);
  ASSERT_EQ(PlaySoundHandle(stream, kSoundPlayLoop, 1), 0);
  SoundOutputBuffer* memoryBuffer = GetCurrentSoundBuffer(GetSoundRecord(memory));
  SoundOutputBuffer* ring = GetCurrentSoundBuffer(GetSoundRecord(stream));
  ASSERT_NE(memoryBuffer, nullptr);
  ASSERT_NE(ring, nullptr);
  const struct {
    const char* name;
    Setting setting;
    int value, took;  // took: what the buffer holds afterwards
  } rows[] = {
      {"a frequency in range", Setting::kFrequency, 22050, 22050},
      {"a frequency below the device's least", Setting::kFrequency, lowest - 1, kDeviceChooses},
      {"the device's least frequency", Setting::kFrequency, lowest, lowest},
      {"a frequency above the device's most", Setting::kFrequency, highest + 100000,
       kDeviceChooses},
      {"the device's most frequency", Setting::kFrequency, highest, highest},
      {"a negative frequency", Setting::kFrequency, -5, kDeviceChooses},
      {"-1, the data's own rate", Setting::kFrequency, -1, 11025},
      {"full volume", Setting::kVolume, 10000, 0},
      {"silence", Setting::kVolume, 0, -10000},
      {"a volume above full", Setting::kVolume, 20000, 0},
      {"a negative volume", Setting::kVolume, -5, -10000},
      {"full right", Setting::kPan, 10000, 10000},
      {"full left", Setting::kPan, -10000, -10000},
      {"a pan past the right", Setting::kPan, 30000, 10000},
      {"a pan past the left", Setting::kPan, -30000, -10000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(SetOnHandle(row.setting, row.value, memory), 0);
    ASSERT_EQ(SetOnHandle(row.setting, row.value, stream), 0);
    const int memoryHeld = HeldBy(row.setting, memoryBuffer);
    const int ringHeld = HeldBy(row.setting, ring);
    if (row.took == kDeviceChooses) {
      EXPECT_GE(ringHeld, lowest);
      EXPECT_LE(ringHeld, highest);
      EXPECT_EQ(ringHeld, memoryHeld) << "one device, one image, the same calls";
    } else {
      EXPECT_EQ(memoryHeld, row.took) << "the memory sound's buffer";
      EXPECT_EQ(ringHeld, row.took) << "the stream's ring";
    }
    EXPECT_EQ(AnswerOf(row.setting, memory), AnswerFor(row.setting, memoryHeld))
        << "the memory sound's answer";
    EXPECT_EQ(AnswerOf(row.setting, stream), AnswerFor(row.setting, ringHeld))
        << "the stream's answer";
  }
  // A stream that shares the ring answers its own stored frequency while the
  // other stream holds it, and what the ring took once it plays there itself.
  // A rate the device refuses is not stored, so the borrower keeps the data's
  // own rate, which it puts on the ring when it plays.
  const int borrower = AddSoundData(-1);
  ASSERT_EQ(AddStreamSoundMemory(wave.data(), static_cast<int>(wave.size()), 0, borrower,
                                 kSourceFileImage, stream),
            0);
  ASSERT_EQ(GetSoundRecord(borrower)->bufferOwner, stream);
  ASSERT_EQ(PlaySoundHandle(stream, kSoundPlayLoop, 1), 0);
  ASSERT_EQ(SetSoundHandleFrequency(22050, stream), 0);
  ASSERT_EQ(SetSoundHandleFrequency(highest + 100000, borrower), 0);
  EXPECT_EQ(HeldBy(Setting::kFrequency, ring), 22050) << "the borrower does not hold the ring";
  EXPECT_EQ(GetSoundHandleFrequency(borrower), 11025) << "the refused rate was not stored";
  EXPECT_EQ(GetSoundHandleFrequency(stream), 22050);
  ASSERT_EQ(PlaySoundHandle(borrower, kSoundPlayLoop, 1), 0);
  const int took = HeldBy(Setting::kFrequency, ring);
  EXPECT_EQ(took, 11025) << "the borrower's own rate, not the owner's left on the ring";
  EXPECT_EQ(GetSoundHandleFrequency(borrower), took) << "the borrower holds the ring";
  EXPECT_EQ(GetSoundHandleFrequency(stream), 22050) << "the owner's own, stored";
  StopSoundHandle(borrower);
  StopSoundHandle(memory);
  DeleteSoundHandle(borrower, 0);
  DeleteSoundHandle(stream, 0);
  DeleteSoundHandle(memory, 0);
}

// Two streams share one ring (the owner's), each with its own volume, pan and
// frequency. Each setter, on the owner and on the borrower, is called before,
// while and after the other stream plays, and while the stream plays itself.
// Whatever stream plays, the ring (the device buffer) carries that stream's
// settings as last set; a stream that does not hold the ring only stores what
// is set and brings it to the ring when it plays; every stream answers its
// own settings throughout.
namespace ring_settings {

enum class Setting { kVolume, kPan, kFrequency };
enum class When { kBeforeTheOtherPlays, kWhileTheOtherPlays, kAfterTheOtherPlayed, kWhileItPlays };

struct Settings {
  int volume, pan, frequency;
  int& operator[](Setting s) {
    return s == Setting::kVolume ? volume : s == Setting::kPan ? pan : frequency;
  }
};

struct Stream {
  const char* name;
  int handle;
  Settings settings;
};

const char* NameOf(Setting s) {
  return s == Setting::kVolume ? "volume" : s == Setting::kPan ? "pan" : "frequency";
}
const char* NameOf(When w) {
  switch (w) {
    case When::kBeforeTheOtherPlays: return "before the other plays";
    case When::kWhileTheOtherPlays: return "while the other plays";
    case When::kAfterTheOtherPlayed: return "after the other played";
    case When::kWhileItPlays: return "while it plays itself";
  }
  return "";
}

void Set(Stream& stream, Setting setting, int value) {
  const int result = setting == Setting::kVolume ? SetSoundHandleVolume(value, stream.handle)
                     : setting == Setting::kPan  ? SetSoundHandlePan(value, stream.handle)
                                                 : SetSoundHandleFrequency(value, stream.handle);
  EXPECT_EQ(result, 0);
  stream.settings[setting] = value;
}

void SetAll(Stream& stream, Settings settings) {
  for (const Setting s : {Setting::kVolume, Setting::kPan, Setting::kFrequency}) {
    Set(stream, s, settings[s]);
  }
}

void Play(const Stream& stream) {
  ASSERT_EQ(PlaySoundHandle(stream.handle, kSoundPlayLoop, 1), 0) << stream.name;
  ASSERT_EQ(CheckSoundHandlePlaying(stream.handle), 1) << stream.name;
}

void Stop(const Stream& stream) { EXPECT_EQ(StopSoundHandle(stream.handle), 0) << stream.name; }

// What the ring gives the device while the stream plays on it.
void ExpectRingCarries(const Stream& stream, SoundOutputBuffer* ring, const char* step) {
  int volume = 1, pan = 1, frequency = 1;
  GetOutputBufferVolume(ring, &volume);
  GetOutputBufferPan(ring, &pan);
  GetOutputBufferFrequency(ring, &frequency);
  // The device's volume is in hundredths of a decibel below full.
  EXPECT_EQ(volume + 10000, stream.settings.volume) << step << ": the ring's volume";
  EXPECT_EQ(pan, stream.settings.pan) << step << ": the ring's pan";
  EXPECT_EQ(frequency, stream.settings.frequency) << step << ": the ring's frequency";
}

void ExpectAnswers(const Stream& stream, const char* step) {
  EXPECT_EQ(GetSoundHandleVolume(stream.handle), stream.settings.volume)
      << step << ": " << stream.name << "'s volume";
  EXPECT_EQ(GetSoundHandlePan(stream.handle), stream.settings.pan)
      << step << ": " << stream.name << "'s pan";
  EXPECT_EQ(GetSoundHandleFrequency(stream.handle), stream.settings.frequency)
      << step << ": " << stream.name << "'s frequency";
}

// A borrower stopped gives the silent ring back to its owner and, still
// primed, claims it back at its next refill pass: run by hand with one
// processor, by the sound thread (within 30 ms; the bound is far above that)
// with more.
void AwaitRefillClaim(int processors, int owner, int borrower) {
  SoundRecord* ownerRecord = GetSoundRecord(owner);
  auto ringUser = [&] {
    SoundLockHolder lock;
    return ownerRecord->bufferUser;
  };
  if (processors == 1) {
    EXPECT_EQ(ProcessStreamSounds(), 0);
  } else {
    for (int wait = 0; wait < 10000 && ringUser() != borrower; ++wait) Sleep(1);
  }
  EXPECT_EQ(ringUser(), borrower) << "the borrower's refill claimed the ring back";
}

}  // namespace ring_settings

TEST(SoundHandlesTest, AStreamsSettingsStayItsOwnOnASharedRing) {
  using namespace ring_settings;
  // With one processor nothing refills the streams between the calls; with
  // all of them the sound thread refills every primed stream every 30 ms,
  // and a stopped borrower's refill claims the silent ring back meanwhile.
  for (const int processors : {1, MachineProcessorCount()}) {
    SCOPED_TRACE(processors == 1 ? "one processor" : "every processor");
    SoundSystemScope sound({.processorCount = processors, .softwareBuffers = false});
    ASSERT_EQ(sound.result(), 0);
    const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(20000, 3));
    const int size = static_cast<int>(wave.size());
    const Settings ownerFirst = {9000, -3000, 8000}, borrowerFirst = {4000, 2500, 11025};
    const Settings ownerNext = {2000, -10000, 22050}, borrowerNext = {7000, 6000, 16000};
    for (const When when : {When::kBeforeTheOtherPlays, When::kWhileTheOtherPlays,
                            When::kAfterTheOtherPlayed, When::kWhileItPlays}) {
      for (const bool onBorrower : {false, true}) {
        for (const Setting setting : {Setting::kVolume, Setting::kPan, Setting::kFrequency}) {
          Stream owner = {"the owner", AddSoundData(-1), {}};
          Stream borrower = {"the borrower", AddSoundData(-1), {}};
          ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, owner.handle, kSourceFileImage, -1), 0);
          ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, borrower.handle, kSourceFileImage,
                                         owner.handle),
                    0);
          ASSERT_EQ(GetSoundRecord(borrower.handle)->bufferOwner, owner.handle);
          SoundOutputBuffer* ring = &GetSoundRecord(owner.handle)->buffers[0];
          SetAll(owner, ownerFirst);
          SetAll(borrower, borrowerFirst);
          Stream& target = onBorrower ? borrower : owner;
          Stream& other = onBorrower ? owner : borrower;
          Settings next = onBorrower ? borrowerNext : ownerNext;
          const std::string row = std::string(target.name) + "'s " + NameOf(setting) + " set " +
                                  NameOf(when);
          SCOPED_TRACE(row);
          auto expectBothAnswer = [&](const char* step) {
            ExpectAnswers(owner, step);
            ExpectAnswers(borrower, step);
          };
          // The stream plays, and the ring carries its settings.
          auto expectHeard = [&](const Stream& playing, const char* step) {
            ExpectRingCarries(playing, ring, step);
            expectBothAnswer(step);
          };
          switch (when) {
            case When::kBeforeTheOtherPlays:
              Set(target, setting, next[setting]);
              expectBothAnswer("set, nothing plays");
              Play(other);
              expectHeard(other, "then the other plays");
              break;
            case When::kWhileTheOtherPlays:
              Play(other);
              Set(target, setting, next[setting]);
              expectHeard(other, "set while the other plays");
              break;
            case When::kAfterTheOtherPlayed:
              Play(other);
              Stop(other);
              Set(target, setting, next[setting]);
              expectBothAnswer("set after the other played");
              break;
            case When::kWhileItPlays:
              Play(target);
              Set(target, setting, next[setting]);
              expectHeard(target, "set while it plays");
              Play(other);
              expectHeard(other, "then the other plays");
              break;
          }
          Stop(other);
          expectBothAnswer("all stopped");
          if (&other == &borrower) {
            AwaitRefillClaim(processors, owner.handle, borrower.handle);
            ExpectRingCarries(borrower, ring, "the borrower's refill claimed the ring back");
            expectBothAnswer("the borrower's refill claimed the ring back");
          }
          Play(target);
          expectHeard(target, "it plays next");
          Play(other);
          expectHeard(other, "the other plays next");
          Stop(other);
          EXPECT_EQ(DeleteSoundHandle(borrower.handle, 0), 0);
          EXPECT_EQ(DeleteSoundHandle(owner.handle, 0), 0);
        }
      }
    }
  }
}

// A borrower that stops gives the silent ring back to its owner with the
// owner's settings; still primed, it claims the ring back with its own at its
// next refill pass. Throughout, each stream answers its own settings, and the
// owner, played next, puts its own on the ring.
TEST(SoundHandlesTest, AStoppedBorrowersNextRefillClaimsTheRingBack) {
  using namespace ring_settings;
  for (const int processors : {1, MachineProcessorCount()}) {
    SCOPED_TRACE(processors == 1 ? "one processor" : "every processor");
    SoundSystemScope sound({.processorCount = processors, .softwareBuffers = false});
    ASSERT_EQ(sound.result(), 0);
    const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(20000, 3));
    const int size = static_cast<int>(wave.size());
    Stream owner = {"the owner", AddSoundData(-1), {}};
    Stream borrower = {"the borrower", AddSoundData(-1), {}};
    ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, owner.handle, kSourceFileImage, -1), 0);
    ASSERT_EQ(
        AddStreamSoundMemory(wave.data(), size, 0, borrower.handle, kSourceFileImage, owner.handle),
        0);
    SoundRecord* ownerRecord = GetSoundRecord(owner.handle);
    SoundOutputBuffer* ring = &ownerRecord->buffers[0];
    SetAll(owner, {9000, -3000, 8000});
    SetAll(borrower, {4000, 2500, 11025});
    Play(borrower);
    ExpectRingCarries(borrower, ring, "the borrower plays");
    Stop(borrower);
    // Until the sound thread's next pass, with every processor.
    if (processors == 1) {
      EXPECT_EQ(ownerRecord->bufferUser, -1) << "the ring went back to its owner";
      ExpectRingCarries(owner, ring, "the borrower stopped");
    }
    ExpectAnswers(owner, "the borrower stopped");
    ExpectAnswers(borrower, "the borrower stopped");
    AwaitRefillClaim(processors, owner.handle, borrower.handle);
    EXPECT_EQ(CheckSoundHandlePlaying(borrower.handle), 0) << "and it stays silent";
    ExpectRingCarries(borrower, ring, "claimed back");
    ExpectAnswers(owner, "claimed back");
    ExpectAnswers(borrower, "claimed back");
    Play(owner);
    ExpectRingCarries(owner, ring, "the owner plays next");
    ExpectAnswers(owner, "the owner plays next");
    ExpectAnswers(borrower, "the owner plays next");
    Stop(owner);
    EXPECT_EQ(DeleteSoundHandle(borrower.handle, 0), 0);
    EXPECT_EQ(DeleteSoundHandle(owner.handle, 0), 0);
  }
}

// An owner, its borrower and a memory sound of the same data, side by side.
// A frequency is set on the owner or on the borrower, and on the memory
// sound, while that stream holds the ring (it plays, or, for the owner,
// nothing has played yet), while the other stream plays, or before anything
// played; then each sound is played again. Throughout, every sound answers
// its own frequency and the ring holds the frequency of the stream that
// holds it, so a rate the device refuses can neither become a sound's own nor
// leave the last holder's rate on the ring.
namespace refused_frequency {

constexpr int kDataRate = 8000;

// A sound's frequency after value was set on it. -1 and 0 stand for the
// data's own rate; the device plays a secondary buffer at any rate of its
// range (its capabilities' least and most) and refuses every other value,
// which leaves the frequency the sound had.
int FrequencyAfterSetting(int previous, int value, int lowest, int highest) {
  if (value == -1 || value == 0) return kDataRate;
  return value >= lowest && value <= highest ? value : previous;
}

struct Sound {
  const char* name;
  int handle;
  int frequency;  // what it should answer
};

enum class When { kItHoldsTheRing, kTheOtherPlays, kNothingPlayed };

const char* NameOf(When when) {
  switch (when) {
    case When::kItHoldsTheRing: return "while it plays";
    case When::kTheOtherPlays: return "while the other stream plays";
    case When::kNothingPlayed: return "before anything played";
  }
  return "";
}

void Play(const Sound& sound) {
  ASSERT_EQ(PlaySoundHandle(sound.handle, kSoundPlayLoop, 1), 0) << sound.name;
  ASSERT_EQ(CheckSoundHandlePlaying(sound.handle), 1) << sound.name;
}

void SetFrequency(Sound& sound, int value, int lowest, int highest) {
  EXPECT_EQ(SetSoundHandleFrequency(value, sound.handle), 0) << sound.name;
  sound.frequency = FrequencyAfterSetting(sound.frequency, value, lowest, highest);
}

void ExpectFrequencies(const std::string& step, SoundOutputBuffer* ring, const Sound& holder,
                       std::initializer_list<const Sound*> sounds) {
  int held = INT_MIN;
  EXPECT_EQ(GetOutputBufferFrequency(ring, &held), 0);
  EXPECT_EQ(held, holder.frequency) << step << ": the ring, which " << holder.name << " holds";
  for (const Sound* sound : sounds) {
    EXPECT_EQ(GetSoundHandleFrequency(sound->handle), sound->frequency)
        << step << ": " << sound->name << "'s answer";
  }
}

}  // namespace refused_frequency

TEST(SoundHandlesTest, ARefusedFrequencyLeavesEverySoundItsOwn) {
  using namespace refused_frequency;
  // With every processor the sound thread refills the playing stream
  // between the calls; the claims on the ring do not change with it.
  for (const int processors : {1, MachineProcessorCount()}) {
    SCOPED_TRACE(processors == 1 ? "one processor" : "every processor");
    SoundSystemScope sound({.processorCount = processors, .softwareBuffers = false});
    ASSERT_EQ(sound.result(), 0);
    DSCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(GetSoundSystemState().directSound->GetCaps(&caps), DS_OK);
    const int lowest = static_cast<int>(caps.dwMinSecondarySampleRate);
    const int highest = static_cast<int>(caps.dwMaxSecondarySampleRate);
    ASSERT_LT(lowest, 12000);
    ASSERT_GT(highest, 24000);
    const SoundBytes wave = MakePcmWave(1, kDataRate, 16, PatternBytes(20000, 5));
    const int size = static_cast<int>(wave.size());
    const struct {
      const char* name;
      int value;
    } values[] = {
        {"a rate within the range", 22050},
        {"the device's least rate", lowest},
        {"a rate just below the range", lowest - 1},
        {"the device's most rate", highest},
        {"a rate just above the range", highest + 1},
        {"a rate far above the range", highest + 100000},
        {"a negative value", -5},
        {"-1, the data's own rate", -1},
        {"0, the data's own rate", 0},
    };
    for (const bool onBorrower : {false, true}) {
      for (const When when : {When::kItHoldsTheRing, When::kTheOtherPlays, When::kNothingPlayed}) {
        for (const auto& value : values) {
          Sound owner = {"the owner", AddSoundData(-1), 24000};
          Sound borrower = {"the borrower", AddSoundData(-1), 16000};
          Sound memory = {"the memory sound", MakeMemorySound(wave, 2), 12000};
          ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, owner.handle, kSourceFileImage, -1),
                    0);
          ASSERT_EQ(AddStreamSoundMemory(wave.data(), size, 0, borrower.handle, kSourceFileImage,
                                         owner.handle),
                    0);
          ASSERT_EQ(GetSoundRecord(borrower.handle)->bufferOwner, owner.handle);
          ASSERT_NE(memory.handle, -1);
          for (const Sound* s : {&owner, &borrower, &memory}) {
            ASSERT_EQ(SetSoundHandleFrequency(s->frequency, s->handle), 0) << s->name;
          }
          SoundOutputBuffer* ring = &GetSoundRecord(owner.handle)->buffers[0];
          Sound& target = onBorrower ? borrower : owner;
          Sound& other = onBorrower ? owner : borrower;
          const std::string row = std::string(target.name) + " and the memory sound set to " +
                                  std::to_string(value.value) + " (" + value.name + ") " +
                                  NameOf(when);
          SCOPED_TRACE(row);
          // Nothing claims the ring before a stream plays: its owner holds it.
          const Sound* holder = &owner;
          if (when == When::kItHoldsTheRing) holder = &target;
          if (when == When::kTheOtherPlays) holder = &other;
          if (when != When::kNothingPlayed) {
            Play(*holder);
            Play(memory);
          }
          SetFrequency(target, value.value, lowest, highest);
          SetFrequency(memory, value.value, lowest, highest);
          ExpectFrequencies("set", ring, *holder, {&owner, &borrower, &memory});
          Play(target);
          ExpectFrequencies("it plays again", ring, target, {&owner, &borrower, &memory});
          Play(other);
          ExpectFrequencies("the other stream plays next", ring, other,
                            {&owner, &borrower, &memory});
          Play(memory);
          ExpectFrequencies("the memory sound plays again", ring, other,
                            {&owner, &borrower, &memory});
          StopSoundHandle(memory.handle);
          StopSoundHandle(other.handle);
          EXPECT_EQ(DeleteSoundHandle(borrower.handle, 0), 0);
          EXPECT_EQ(DeleteSoundHandle(owner.handle, 0), 0);
          EXPECT_EQ(DeleteSoundHandle(memory.handle, 0), 0);
        }
      }
    }
  }
}

TEST(SoundHandlesTest, AReleasedBufferRefusesEveryOperation) {
  SoundSystemScope sound;
  SoundOutputBuffer buffer = {};
  const WaveFormat format = MakePcmWaveFormat(1, 8000, 16);
  ASSERT_EQ(CreateOutputBuffer(&buffer, kMemoryBufferFlags, 400, &format), 0);
  EXPECT_EQ(CreateOutputBuffer(&buffer, kMemoryBufferFlags, 400, &format), -1);
  ASSERT_EQ(ReleaseOutputBuffer(&buffer), 0);
  int value = 0;
  uint32_t status = 0;
  void* first = nullptr;
  void* second = nullptr;
  int firstBytes = 0, secondBytes = 0;
  EXPECT_EQ(ReleaseOutputBuffer(&buffer), -1);
  EXPECT_EQ(PlayOutputBuffer(&buffer, 0), -1);
  EXPECT_EQ(StopOutputBuffer(&buffer), -1);
  EXPECT_EQ(GetOutputBufferStatus(&buffer, &status), -1);
  EXPECT_EQ(LockOutputBuffer(0, &buffer, 4, &first, &firstBytes, &second, &secondBytes), -1);
  EXPECT_EQ(UnlockOutputBuffer(&buffer, first, 0, second, 0), -1);
  EXPECT_EQ(SetOutputBufferFrequency(&buffer, 8000), -1);
  EXPECT_EQ(GetOutputBufferFrequency(&buffer, &value), -1);
  EXPECT_EQ(SetOutputBufferPan(&buffer, 0), -1);
  EXPECT_EQ(GetOutputBufferPan(&buffer, &value), -1);
  EXPECT_EQ(SetOutputBufferVolume(&buffer, 0), -1);
  EXPECT_EQ(GetOutputBufferVolume(&buffer, &value), -1);
  EXPECT_EQ(SetOutputBufferPosition(&buffer, 0), -1);
  EXPECT_EQ(GetOutputBufferPlayCursor(&buffer, &value), -1);
}

TEST(SoundHandlesTest, MillisecondAndSampleConversions) {
  struct Case {
    int rate, ms, samples;
  };
  const Case toSamples[] = {{44100, 5170, 227997},
                            {44100, 0, 0},
                            {8000, -3, 0},
                            {44100, 0x7FFFFFFF, 0x7FFFFFFF},
                            {48000, 1000, 48000}};
  for (const Case& c : toSamples) EXPECT_EQ(ConvertMsToSamples(c.rate, c.ms), c.samples);
  EXPECT_EQ(ConvertSamplesToMs(227996, 44100), 5169);
  EXPECT_EQ(ConvertSamplesToMs(0x7FFFFFFF, 8000), 268435455);
  EXPECT_EQ(ConvertSamplesToMs(100, 0), 0);
}

TEST(SoundHandlesTest, CreateTypeSetting) {
  // Like every public operation, the settings wait for the sound system.
  EXPECT_EQ(SetSoundCreateType(3), -1);
  EXPECT_EQ(GetSoundCreateType(), -1);
  EXPECT_EQ(SetSoundDecoderDisableMask(4), -1);
  EXPECT_EQ(GetSoundDecoderDisableMask(), -1);
  SoundSystemScope sound;
  EXPECT_EQ(GetSoundCreateType(), 0);
  EXPECT_EQ(SetSoundCreateType(4), -1);
  EXPECT_EQ(SetSoundCreateType(1), 0);
  EXPECT_EQ(GetSoundCreateType(), 0);
  EXPECT_EQ(SetSoundCreateType(3), 0);
  EXPECT_EQ(GetSoundCreateType(), 3);
  EXPECT_EQ(SetSoundCreateType(0), 0);
  EXPECT_EQ(SetSoundDecoderDisableMask(0x14), 0);
  EXPECT_EQ(GetSoundDecoderDisableMask(), 0x14);
  EXPECT_EQ(SetSoundDecoderDisableMask(0), 0);
}

TEST(SoundHandlesTest, BuffersSharedFromASoundWhoseBufferIsGoneAreMadeFresh) {
  SoundSystemScope sound;
  const SoundBytes pcm = PatternBytes(4000, 5);
  const int shared = MakeMemorySound(MakePcmWave(1, 8000, 16, pcm), 1);
  ASSERT_NE(shared, -1);
  SoundRecord* sharedRecord = GetSoundRecord(shared);
  const int handle = AddSoundData(-1);
  ASSERT_NE(handle, -1);
  // With the shared buffer there: duplicates of it.
  ASSERT_EQ(CreateSoundHandleBuffers(shared, nullptr, 0, kSoundKindMemory, 2, handle), 0);
  SoundRecord* record = GetSoundRecord(handle);
  EXPECT_EQ(record->bufferCount, 2);
  EXPECT_EQ(record->buffers[1].lengthSamples, sharedRecord->buffers[0].lengthSamples);
  for (int i = 0; i < 2; ++i) ReleaseOutputBuffer(&record->buffers[i]);
  // Gone: a fresh buffer of the shared sound's size and format, and
  // duplicates of that one.
  ReleaseOutputBuffer(&sharedRecord->buffers[0]);
  ASSERT_EQ(CreateSoundHandleBuffers(shared, nullptr, 0, kSoundKindMemory, 3, handle), 0);
  EXPECT_EQ(record->bufferCount, 3);
  ASSERT_EQ(record->buffers[0].valid, 1);
  EXPECT_EQ(record->buffers[0].lengthSamples * 2, 4000);
  EXPECT_EQ(record->buffers[0].format.samplesPerSec, 8000u);
  EXPECT_EQ(record->buffers[2].valid, 1);
  EXPECT_EQ(record->buffers[2].lengthSamples, 2000);
  EXPECT_EQ(CreateSoundHandleBuffers(0x10000000 | 4000, nullptr, 0, kSoundKindMemory, 1, handle),
            -1);
  DeleteSoundHandle(handle, 0);
  DeleteSoundHandle(shared, 0);
}

TEST(SoundHandlesTest, MusicAndCaptureHaveNothingToEndByDefault) {
  SoundSystemScope sound;
  EXPECT_EQ(GetMusicPlayState(0x40000000), -1);
  EXPECT_EQ(DeleteMusicHandle(0x40000000), -1);
  EXPECT_EQ(StopLibraryMusic(), 0);
  EXPECT_EQ(ProcessMciNotify(), 0);
}

// The DirectMusic mode: its performance makes the DirectSound object. Under
// Wine it starts, and streams play through it.
TEST(SoundHandlesTest, DirectMusicModeStartsThroughThePerformance) {
  LogCapture log;
  GetSoundSystemState().midiMode = 1;
  {
    SoundSystemScope sound;
    ASSERT_EQ(sound.result(), 0);
    const SoundSystemState& state = GetSoundSystemState();
    EXPECT_EQ(state.midiMode, 1);
    EXPECT_NE(state.directMusicPerformance, nullptr);
    EXPECT_NE(state.directSound, nullptr);
    const std::string text = log.Read();
    EXPECT_NE(text.find("DirectSound8 の初期化を行います"), std::string::npos);
    EXPECT_NE(text.find("出力ポート  Device0:"), std::string::npos) << "every port is logged";
    EXPECT_EQ(text.find("DirectSound の初期化を行います"), std::string::npos);
    EXPECT_NE(text.find("DirectSound の初期化は正常に終了しました"), std::string::npos);
    const int handle = MakeMemorySound(MakePcmWave(1, 8000, 16, PatternBytes(4000, 8)), 1);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
    EXPECT_EQ(ProcessMusicPlayState(), 0);
  }
  EXPECT_EQ(GetSoundSystemState().directMusicPerformance, nullptr);
  EXPECT_EQ(GetSoundSystemState().directMusicLoader, nullptr);
  EXPECT_EQ(GetSoundSystemState().directMusic, nullptr);
  GetSoundSystemState().midiMode = 0;
}

// Each DirectMusic object the platform refuses, through a CoCreateInstance
// that fails for one class.
const GUID* g_refusedClass = nullptr;
decltype(Ole32Functions::CoCreateInstance) g_realCoCreate = nullptr;
HRESULT WINAPI RefusingCoCreate(REFCLSID classId, IUnknown* outer, DWORD context, REFIID id,
                                void** object) {
  if (g_refusedClass && IsEqualGUID(classId, *g_refusedClass)) {
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  return g_realCoCreate(classId, outer, context, id, object);
}

TEST(SoundHandlesTest, DirectMusicFailuresAreLoggedAndEndTheStartOrFallBack) {
  const GUID loader = {0xd2ac2892, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
  const GUID performance = {0xd2ac2881, 0xb39b, 0x11d1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xb1, 0xbd}};
  const GUID music = {0x636b9f10, 0x0c7d, 0x11d1, {0x95, 0xb2, 0x00, 0x20, 0xaf, 0xdc, 0x74, 0x21}};
  const struct {
    const char* name;
    const GUID* refused;
    int result, midiMode;
    std::vector<std::string> texts;
  } cases[] = {
      {"no loader", &loader, 0, 0,
       {"DirectMusicLoader8 オブジェクトの作成に失敗しました\n", "前バージョンでの初期化処理に移ります\n",
        "DirectSound の初期化を行います\n"}},
      {"no performance", &performance, -1, 1,
       {"DirectMusicPerformance オブジェクトの作成に失敗しました\n"}},
      {"no DirectMusic object", &music, -1, 1, {"DirectMusic オブジェクトの取得に失敗しました\n"}},
  };
  ClearSystemStateForStartup();
  BindComForSound();
  auto& coCreate = GetSystemState().dlls.ole32.CoCreateInstance;
  g_realCoCreate = coCreate;
  coCreate = RefusingCoCreate;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    g_refusedClass = c.refused;
    GetSoundSystemState().midiMode = 1;
    const int result = InitializeSoundSystem();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(GetSoundSystemState().midiMode, c.midiMode);
    const std::string text = log.Read();
    for (const std::string& expected : c.texts) {
      std::string logged = expected;
      if (!logged.empty() && logged.back() == '\n') logged.back() = '\r';
      EXPECT_NE(text.find(logged), std::string::npos) << expected;
    }
    if (result == 0) {
      EXPECT_EQ(TerminateSoundSystem(), 0);
    } else {
      EXPECT_EQ(GetSoundSystemState().directSound, nullptr);
      EXPECT_EQ(GetSoundSystemState().directMusicLoader, nullptr);
      EXPECT_EQ(GetSoundSystemState().directMusicPerformance, nullptr);
      EXPECT_EQ(TerminateSoundSystem(), -1) << "nothing was left started";
    }
  }
  coCreate = g_realCoCreate;
  g_refusedClass = nullptr;
  GetSoundSystemState().midiMode = 0;
}

// The commands the MCI device was sent, and what it answers.
std::vector<UINT> g_mciCommands;
MCIERROR g_mciPlayAnswer = 0;
MCIERROR WINAPI FakeMciSend(MCIDEVICEID, UINT message, DWORD_PTR, DWORD_PTR) {
  g_mciCommands.push_back(message);
  return message == MCI_PLAY ? g_mciPlayAnswer : 0;
}

TEST(SoundHandlesTest, MciNotifyReplaysALoopOnlyWhenTheDeviceTakesIt) {
  SoundSystemScope sound;
  auto& send = GetSystemState().dlls.winmm.mciSendCommandA;
  const auto saved = send;
  send = FakeMciSend;
  MciState& mci = GetSoundSystemState().mci;
  const struct {
    MCIERROR answer;
    int playing, loop;
    std::vector<UINT> commands;
  } cases[] = {
      {0, 1, 1, {MCI_PLAY}},
      {MCIERR_DEVICE_NOT_READY, 0, 0, {MCI_PLAY, MCI_CLOSE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    g_mciCommands.clear();
    g_mciPlayAnswer = c.answer;
    mci.loop = 1;
    mci.playing = 1;
    EXPECT_EQ(ProcessMciNotify(), 0);
    EXPECT_EQ(mci.playing, c.playing);
    EXPECT_EQ(mci.loop, c.loop);
    EXPECT_EQ(g_mciCommands, c.commands);
  }
  // Not looping: a playing device is closed at its end.
  g_mciCommands.clear();
  mci.loop = 0;
  mci.playing = 1;
  EXPECT_EQ(ProcessMciNotify(), 0);
  EXPECT_EQ(mci.playing, 0);
  EXPECT_EQ(g_mciCommands, std::vector<UINT>{MCI_CLOSE});
  send = saved;
}

}  // namespace
