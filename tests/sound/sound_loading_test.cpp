#include "sound/sound_loading.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sound/output_buffer.h"
#include "sound/sound_handles.h"
#include "sound/sound_state.h"
#include "sound/stream_sound.h"
#include "support/file_fixtures.h"
#include "support/log_capture.h"
#include "support/sound_fixtures.h"
#include "system/archive_cache.h"
#include "system/archive_writer.h"
#include "system/file_access.h"
#include "system/tracked_memory.h"

namespace {

int FromMemory(const SoundBytes& image, int buffers) {
  return CreateSoundHandleFromMemory(image.data(), static_cast<int>(image.size()), buffers, -1);
}

TEST(SoundLoadingTest, SoundsLongerThanThreeMinutesAreStreamed) {
  SoundSystemScope sound;
  // 8000 Hz 8-bit mono: 8000 bytes a second.
  struct Case {
    int bytes, kind;
  };
  const Case cases[] = {{180 * 8000, kSoundKindMemory},
                        {180 * 8000 + 1, kSoundKindMemory},
                        {181 * 8000, kSoundKindStream}};
  for (const Case& c : cases) {
    const int handle = FromMemory(MakePcmWave(1, 8000, 8, SoundBytes(c.bytes, 0x80)), 2);
    ASSERT_NE(handle, -1) << c.bytes;
    EXPECT_EQ(GetSoundRecord(handle)->kind, c.kind) << c.bytes;
    EXPECT_EQ(GetSoundTotalSamples(handle), c.bytes) << c.bytes;
    EXPECT_EQ(GetSoundCreateType(), kSoundCreateMemory) << "the create type is put back";
    DeleteSoundHandle(handle, 0);
  }
}

TEST(SoundLoadingTest, FilesLoadUnderEachCreateType) {
  SoundSystemScope sound;
  const SoundBytes pcm = PatternBytes(24000, 1);
  WriteFileBytes("load.wav", MakePcmWave(2, 8000, 16, pcm));
  const MemoryTotals before = CurrentMemoryTotals();
  const int many = LoadSoundFileToHandle("load.wav", 20, -1);
  ASSERT_NE(many, -1);
  EXPECT_EQ(GetSoundRecord(many)->bufferCount, 10);
  EXPECT_EQ(memcmp(GetSoundRecord(many)->pcm, pcm.data(), pcm.size()), 0);
  EXPECT_EQ(GetSoundRecord(many)->frequency, 8000);
  for (int type : {kSoundCreateStreamImage, kSoundCreateStreamFile}) {
    SetSoundCreateType(type);
    const int handle = LoadSoundFileToHandle("load.wav", 1, -1);
    SetSoundCreateType(kSoundCreateMemory);
    ASSERT_NE(handle, -1) << type;
    const SoundRecord* record = GetSoundRecord(handle);
    EXPECT_EQ(record->kind, kSoundKindStream);
    EXPECT_EQ(record->sources[0].kind, type);
    EXPECT_EQ(record->closeSourceStream[0], type == kSoundCreateStreamFile ? 1 : 0);
    EXPECT_EQ(record->primed, 1);
    EXPECT_EQ(GetSoundTotalSamples(handle), 6000);
  }
  EXPECT_EQ(DeleteAllSoundHandles(0), 0);
  EXPECT_EQ(CurrentMemoryTotals(), before) << "the streamed file was closed with its sound";
}

TEST(SoundLoadingTest, FailuresAreLoggedAndLeaveNothingBehind) {
  SoundSystemScope sound;
  LogCapture log;
  WriteFileBytes("noise.bin", SoundBytes(300, 0x00));
  const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(400, 2));
  const MemoryTotals before = CurrentMemoryTotals();
  EXPECT_EQ(LoadSoundFileToHandle("missing.wav", 1, -1), -1);
  EXPECT_EQ(LoadSoundFileToHandle("noise.bin", 1, -1), -1);
  EXPECT_EQ(FromMemory(wave, 11), -1);
  SetSoundCreateType(kSoundCreateStreamFile);
  EXPECT_EQ(LoadSoundFileToHandle("noise.bin", 1, -1), -1);
  EXPECT_EQ(LoadSoundFileToHandle("missing.wav", 1, -1), -1);
  SetSoundCreateType(kSoundCreateMemory);
  EXPECT_EQ(GetSoundSystemState().sounds.count, 0);
  EXPECT_EQ(CurrentMemoryTotals(), before);
  const std::string text = log.Read();
  for (const char* line : {"右記のファイルのオープンに失敗しました：missing.wav",
                           "右記の音声ファイルのロードに失敗しました_1：missing.wav",
                           "音声ファイルのＰＣＭへの変換に失敗しました",
                           "右記の音声ファイルのロードに失敗しました_2：noise.bin",
                           "右記のＷＡＶファイルのセットアップに失敗しました：noise.bin"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // Each of these texts ends its line once.
  for (const char* line : {"右記のＷＡＶファイルのセットアップに失敗しました：noise.bin \r\n",
                           "右記のＷＡＶファイルのロードに失敗しました：missing.wav \r\n"}) {
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_NE(text.compare(at + strlen(line), 2, "\r\n"), 0) << line << " ends with an empty line";
  }
}

// A format record as a file holds it, and the fields a row changes.
struct FormatRow {
  const char* name;
  WaveFormat format;
  int recordBytes;
  uint16_t extraWord;  // the first extra word, in records that have one
};

// A WAV image of the record (with its first extra word) over some data,
// behind the chunks given.
SoundBytes MakeRecordWave(const FormatRow& row, const std::vector<WaveChunk>& before = {}) {
  SoundBytes image = MakeWaveImage(row.format, PatternBytes(6000, 5), row.recordBytes, before);
  const uint8_t fmt[] = {'f', 'm', 't', ' '};
  const size_t recordAt =
      std::search(image.begin(), image.end(), fmt, fmt + 4) - image.begin() + 8;
  if (row.recordBytes >= 20) {
    image[recordAt + 18] = static_cast<uint8_t>(row.extraWord);
    image[recordAt + 19] = static_cast<uint8_t>(row.extraWord >> 8);
  }
  return image;
}

// Malformed headers of each tag the library knows and of one it does not:
// each field zero, too large, or disagreeing with the others.
std::vector<FormatRow> MalformedFormatRows() {
  std::vector<FormatRow> rows;
  auto add = [&rows](const char* name, const FormatRow& base, auto change) {
    FormatRow row = base;
    row.name = name;
    change(row);
    rows.push_back(row);
  };
  // PCM, 22050 Hz 16-bit stereo: block align 4, 88200 bytes a second.
  const FormatRow pcm = {"", MakePcmWaveFormat(2, 22050, 16), 18, 0};
  add("PCM: average bytes 0", pcm, [](FormatRow& r) { r.format.avgBytesPerSec = 0; });
  add("PCM 8-bit mono: average bytes 0", {"", MakePcmWaveFormat(1, 8000, 8), 18, 0},
      [](FormatRow& r) { r.format.avgBytesPerSec = 0; });
  add("PCM 24-bit: average bytes 0", {"", MakePcmWaveFormat(2, 44100, 24), 18, 0},
      [](FormatRow& r) { r.format.avgBytesPerSec = 0; });
  add("PCM: average bytes too large", pcm, [](FormatRow& r) { r.format.avgBytesPerSec = 0xFFFFFFFF; });
  add("PCM: average bytes one off", pcm, [](FormatRow& r) { r.format.avgBytesPerSec = 88201; });
  add("PCM: no channels", pcm, [](FormatRow& r) { r.format.channels = 0; });
  add("PCM: nine channels", pcm, [](FormatRow& r) {
    r.format.channels = 9;
    r.format.blockAlign = 18;
    r.format.avgBytesPerSec = 18 * 22050;
  });
  add("PCM: one channel in stereo blocks", pcm, [](FormatRow& r) { r.format.channels = 1; });
  add("PCM: rate 0", pcm, [](FormatRow& r) { r.format.samplesPerSec = 0; });
  add("PCM: rate 400000", pcm, [](FormatRow& r) {
    r.format.samplesPerSec = 400000;
    r.format.avgBytesPerSec = 4 * 400000;
  });
  add("PCM: rate disagreeing with the average", pcm, [](FormatRow& r) { r.format.samplesPerSec = 11025; });
  add("PCM: 0 bits", pcm, [](FormatRow& r) { r.format.bitsPerSample = 0; });
  add("PCM: 40 bits", pcm, [](FormatRow& r) {
    r.format.bitsPerSample = 40;
    r.format.blockAlign = 10;
    r.format.avgBytesPerSec = 10 * 22050;
  });
  add("PCM: 8 bits in 16-bit blocks", pcm, [](FormatRow& r) { r.format.bitsPerSample = 8; });
  add("PCM: block align 0", pcm, [](FormatRow& r) { r.format.blockAlign = 0; });
  add("PCM: block align 65535", pcm, [](FormatRow& r) { r.format.blockAlign = 0xFFFF; });
  add("PCM: block align 3", pcm, [](FormatRow& r) { r.format.blockAlign = 3; });
  add("PCM: extra bytes past the record", pcm, [](FormatRow& r) { r.format.extraSize = 30; });
  add("PCM, 16-byte record: three channels in blocks of 4", pcm, [](FormatRow& r) {
    r.recordBytes = 16;
    r.format.channels = 3;
  });
  // IMA ADPCM, 22050 Hz mono in blocks of 512: 1017 samples a block.
  WaveFormat ima = {kWaveFormatImaAdpcm, 1, 22050, 22050 * 512 / 1017, 512, 4, 2};
  const FormatRow adpcm = {"", ima, 20, 1017};
  add("IMA ADPCM: no channels", adpcm, [](FormatRow& r) { r.format.channels = 0; });
  add("IMA ADPCM: three channels", adpcm, [](FormatRow& r) { r.format.channels = 3; });
  add("IMA ADPCM: rate 0", adpcm, [](FormatRow& r) { r.format.samplesPerSec = 0; });
  add("IMA ADPCM: rate 400000", adpcm, [](FormatRow& r) { r.format.samplesPerSec = 400000; });
  add("IMA ADPCM: 0 bits", adpcm, [](FormatRow& r) { r.format.bitsPerSample = 0; });
  add("IMA ADPCM: 16 bits", adpcm, [](FormatRow& r) { r.format.bitsPerSample = 16; });
  add("IMA ADPCM: block align 0", adpcm, [](FormatRow& r) { r.format.blockAlign = 0; });
  add("IMA ADPCM: block align 510", adpcm, [](FormatRow& r) { r.format.blockAlign = 510; });
  add("IMA ADPCM: 1000 samples a block", adpcm, [](FormatRow& r) { r.extraWord = 1000; });
  add("IMA ADPCM: average bytes 0", adpcm, [](FormatRow& r) { r.format.avgBytesPerSec = 0; });
  add("IMA ADPCM: average bytes too large", adpcm,
      [](FormatRow& r) { r.format.avgBytesPerSec = 7000000; });
  add("IMA ADPCM: no samples-per-block word", adpcm, [](FormatRow& r) {
    r.recordBytes = 18;
    r.format.extraSize = 0;
  });
  // MPEG layer 3, 44100 Hz stereo at 128 kbit/s, with its 12 extra bytes.
  const FormatRow mp3 = {"", {kWaveFormatMpegLayer3, 2, 44100, 16000, 1, 0, 12}, 30, 1};
  add("MPEG layer 3: no channels", mp3, [](FormatRow& r) { r.format.channels = 0; });
  add("MPEG layer 3: three channels", mp3, [](FormatRow& r) { r.format.channels = 3; });
  add("MPEG layer 3: rate 0", mp3, [](FormatRow& r) { r.format.samplesPerSec = 0; });
  add("MPEG layer 3: rate 44000", mp3, [](FormatRow& r) { r.format.samplesPerSec = 44000; });
  add("MPEG layer 3: average bytes 0", mp3, [](FormatRow& r) { r.format.avgBytesPerSec = 0; });
  add("MPEG layer 3: 384 kbit/s", mp3, [](FormatRow& r) { r.format.avgBytesPerSec = 48000; });
  add("MPEG layer 3: block align 0", mp3, [](FormatRow& r) { r.format.blockAlign = 0; });
  add("MPEG layer 3: without its extra bytes", mp3, [](FormatRow& r) {
    r.recordBytes = 18;
    r.format.extraSize = 0;
  });
  // A tag the library does not know gets the checks every format needs.
  const FormatRow unknown = {"", {0x7777, 2, 44100, 10000, 4, 0, 0}, 18, 0};
  add("tag 0x7777: no channels", unknown, [](FormatRow& r) { r.format.channels = 0; });
  add("tag 0x7777: nine channels", unknown, [](FormatRow& r) { r.format.channels = 9; });
  add("tag 0x7777: rate 0", unknown, [](FormatRow& r) { r.format.samplesPerSec = 0; });
  add("tag 0x7777: block align 0", unknown, [](FormatRow& r) { r.format.blockAlign = 0; });
  add("tag 0x7777: average bytes 0", unknown, [](FormatRow& r) { r.format.avgBytesPerSec = 0; });
  add("tag 0x7777: average bytes too large", unknown,
      [](FormatRow& r) { r.format.avgBytesPerSec = 0x7FFFFFFF; });
  add("tag 0x7777: extra bytes past the record", unknown, [](FormatRow& r) { r.format.extraSize = 4; });
  return rows;
}

// Where the format chunk stands: first, as the WAV openers read it, or
// behind a chunk that makes them leave the file to the media graph.
const struct {
  const char* name;
  std::vector<WaveChunk> before;
} kFormatPlaces[] = {
    {"format first", {}},
    {"behind JUNK", {{"JUNK", SoundBytes(28, 0)}}},
    {"behind LIST", {{"LIST", {'I', 'N', 'F', 'O'}}}},
};

// A header the validity test refuses reaches no codec and not the media
// graph on any road, wherever its chunk stands: -1, the refusal logged,
// tracked memory as it was, and a looping sound plays on.
TEST(SoundLoadingTest, MalformedFormatsAreRefusedOnEveryRoad) {
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  ASSERT_EQ(sound.result(), 0);
  MediaGraphOpenCounter graphOpens;
  const SoundBytes tone = MakePcmWave(1, 8000, 16, ToneSamples16(8000, 1, 8000, 440));
  const int playing = FromMemory(tone, 1);
  ASSERT_NE(playing, -1);
  ASSERT_EQ(PlaySoundHandle(playing, kSoundPlayLoop, 1), 0);
  for (const auto& place : kFormatPlaces) {
    SCOPED_TRACE(place.name);
    for (const FormatRow& row : MalformedFormatRows()) {
      SCOPED_TRACE(row.name);
      const SoundBytes image = MakeRecordWave(row, place.before);
      for (const SoundLoadRoad& road : kEverySoundLoadRoad) {
        SCOPED_TRACE(road.name);
        const MemoryTotals before = CurrentMemoryTotals();
        const int soundsBefore = GetSoundSystemState().sounds.count;
        LogCapture log;
        const int handle = LoadSoundByRoad(road, image, "malformed.wav");
        EXPECT_EQ(handle, -1);
        EXPECT_NE(log.Read().find("音声データのフォーマットが不正です"), std::string::npos)
            << log.Read();
        EXPECT_EQ(GetSoundSystemState().sounds.count, soundsBefore);
        EXPECT_EQ(CurrentMemoryTotals(), before);
        // A sound read from the file in place would keep it from the next road.
        if (handle != -1) DeleteSoundHandle(handle, 0);
        ASSERT_EQ(CheckSoundHandlePlaying(playing), 1) << "the playing sound goes on";
      }
    }
  }
  EXPECT_EQ(graphOpens.count(), 0) << "the media graph was handed a refused format";
  // The same fields in agreement load on every road, behind a JUNK chunk
  // through the media graph.
  const SoundBytes imaTone = EncodeImaAdpcmWave(ToneSamples16(22050, 1, 22050, 440), 22050, 512);
  const SoundBytes junkTone = MakeWaveImage(MakePcmWaveFormat(1, 8000, 16),
                                            ToneSamples16(8000, 1, 8000, 440), 18,
                                            kFormatPlaces[1].before);
  for (const SoundBytes* image : {&tone, &imaTone, &junkTone}) {
    for (const SoundLoadRoad& road : kEverySoundLoadRoad) {
      SCOPED_TRACE(road.name);
      const int handle = LoadSoundByRoad(road, *image, "agreeing.wav");
      EXPECT_NE(handle, -1);
      DeleteSoundHandle(handle, 0);
    }
  }
  EXPECT_GE(graphOpens.count(), 12) << "the JUNK-first file went to the media graph on every road";
  DeleteSoundHandle(playing, 0);
}

// The media graph's part for a file it takes but decodes to nothing, as the
// platform's graph may do with a compressed format behind a JUNK chunk: a
// decoder of whole PCM in memory that holds no samples.
int DecodeToNothing(SoundDecoder* decoder) {
  decoder->memory.pcm = static_cast<uint8_t*>(TRACKED_ALLOC(4096));
  if (!decoder->memory.pcm) return -1;
  decoder->memory.capacity = 4096;
  decoder->memory.pcmBytes = 0;
  decoder->outFormat = MakePcmWaveFormat(2, 22050, 16);
  decoder->blockBytes = static_cast<int>(decoder->outFormat.avgBytesPerSec);
  decoder->dataBytes = 0;
  decoder->kind = kDecoderMemoryPcm;
  return 0;
}

// A file whose decoder finds no samples makes no sound on any road, a stream
// no more than a memory sound: -1, nothing left behind, and the stream roads
// that keep the decoder say why.
TEST(SoundLoadingTest, FilesThatHoldNoSamplesAreRefusedOnEveryRoad) {
  SoundSystemScope sound;
  ASSERT_EQ(sound.result(), 0);
  const struct {
    const char* name;
    SoundBytes image;
  } cases[] = {
      {"an empty data chunk", MakePcmWave(1, 8000, 16, {})},
      {"decoded to nothing by the media graph",
       MakeWaveImage(MakePcmWaveFormat(2, 22050, 16), PatternBytes(4000, 7), 18,
                     kFormatPlaces[1].before)},
  };
  const SoundDecoderOpener lastOpener = GetSoundSystemState().fallbackOpener;
  SetSoundDecoderFallbackOpener(DecodeToNothing);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const SoundLoadRoad& road : kEverySoundLoadRoad) {
      SCOPED_TRACE(road.name);
      const MemoryTotals before = CurrentMemoryTotals();
      LogCapture log;
      const int handle = LoadSoundByRoad(road, c.image, "soundless.wav");
      EXPECT_EQ(handle, -1);
      EXPECT_EQ(GetSoundSystemState().sounds.count, 0);
      EXPECT_EQ(CurrentMemoryTotals(), before);
      // Type 0 decodes the whole file first, and fails there.
      if (road.type != 0) {
        EXPECT_NE(log.Read().find("音声データにサンプルがありません"), std::string::npos)
            << log.Read();
      }
      if (handle != -1) DeleteSoundHandle(handle, 0);
    }
  }
  SetSoundDecoderFallbackOpener(lastOpener);
}

TEST(SoundLoadingTest, ALoopPositionTurnsAMemorySoundIntoAStream) {
  SoundSystemScope sound({.softwareBuffers = false});
  const int handle = FromMemory(MakePcmWave(1, 44100, 8, PatternBytes(6 * 44100, 3)), 3);
  ASSERT_NE(handle, -1);
  SetSoundHandleVolume(7000, handle);
  SetSoundHandlePan(2500, handle);
  EXPECT_EQ(SetSoundLoopPositionSamples(6 * 44100, handle), -1) << "at the length";
  EXPECT_EQ(SetSoundLoopPositionMs(7000, handle), 0) << "past the length: refused inside";
  EXPECT_EQ(GetSoundRecord(handle)->kind, kSoundKindMemory);
  EXPECT_EQ(SetSoundLoopPositionMs(5170, handle), 0);
  const SoundRecord* record = GetSoundRecord(handle);
  ASSERT_NE(record, nullptr) << "the handle value is kept";
  EXPECT_EQ(record->kind, kSoundKindStream);
  EXPECT_EQ(record->sources[0].loopStartSample, 227997);
  EXPECT_EQ(record->sources[0].loopCount, -1);
  EXPECT_EQ(record->sources[0].decoder.loopStartBytes, 227997);
  EXPECT_EQ(GetSoundHandleVolume(handle), 7000);
  EXPECT_EQ(GetSoundHandlePan(handle), 2500);
  EXPECT_EQ(GetSoundTotalSamples(handle), 6 * 44100);
  EXPECT_EQ(SetSoundLoopPositionMs(10, 0x10000000 | 0x7FF), -1);
}

// A conversion whose stream source cannot be opened (here every decoder is
// switched off) fails and leaves the memory sound as it was: its data, its
// buffers and its settings, and it plays.
TEST(SoundLoadingTest, AConversionThatCannotOpenItsSourceLeavesTheSound) {
  SoundSystemScope sound;
  const SoundBytes pcm = PatternBytes(2 * 8000, 9);
  const int handle = FromMemory(MakePcmWave(1, 8000, 16, pcm), 3);
  ASSERT_NE(handle, -1);
  ASSERT_EQ(SetSoundHandlePan(-4000, handle), 0);
  const int pan = GetSoundHandlePan(handle);
  LogCapture log;
  SetSoundDecoderDisableMask(0x1F);
  EXPECT_EQ(ConvertSoundHandleToStream(handle), -1);
  EXPECT_EQ(SetSoundLoopPositionSamples(100, handle), -1);
  SetSoundDecoderDisableMask(0);
  EXPECT_NE(log.Read().find("ストリームサウンドハンドルの作成に失敗しました\r\n"), std::string::npos);
  const SoundRecord* record = GetSoundRecord(handle);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->kind, kSoundKindMemory);
  EXPECT_EQ(record->bufferCount, 3);
  ASSERT_EQ(record->pcmBytes, static_cast<int>(pcm.size()));
  EXPECT_EQ(memcmp(record->pcm, pcm.data(), pcm.size()), 0);
  EXPECT_EQ(GetSoundHandlePan(handle), pan);
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
  EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
}

TEST(SoundLoadingTest, WaveImageLayout) {
  const WaveFormat format = MakePcmWaveFormat(2, 22050, 16);
  const SoundBytes pcm = PatternBytes(11, 4);
  void* image = nullptr;
  int size = 0;
  ASSERT_EQ(BuildWaveFileImage(&image, &size, &format, sizeof format, pcm.data(), 11), 0);
  EXPECT_EQ(size, 28 + 18 + 11);
  const SoundBytes expected = MakeWaveImage(format, pcm);
  // The same bytes as a file, except that the builder does not pad an odd
  // data size, so its RIFF size is one less.
  EXPECT_EQ(memcmp(image, "RIFF", 4), 0);
  EXPECT_EQ(memcmp(static_cast<uint8_t*>(image) + 8, expected.data() + 8, 46 + 11 - 8), 0);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image) + 4), 28u + 18 + 11 - 8);
  FreeTrackedMemory(image);
}

// A thread of the test's own that runs a loop until it is stopped; the loop
// is handed the stop flag to poll.
class LoopThread {
 public:
  explicit LoopThread(std::function<void(const volatile int& stop)> loop)
      : loop_(std::move(loop)) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~LoopThread() { Stop(); }
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  void Stop() {
    if (!thread_) return;
    stop_ = 1;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* thread = static_cast<LoopThread*>(self);
    thread->loop_(thread->stop_);
    return 0;
  }
  std::function<void(const volatile int& stop)> loop_;
  HANDLE thread_ = nullptr;
  volatile int stop_ = 0;
};

// Plays the device's part for a playing stream on software buffers, in real
// time on a thread of its own: moves the ring's cursor as fast as the sound
// plays, keeps the smallest amount of data queued ahead of it (negative: the
// cursor went past what the refill wrote, into stale data) and counts the
// refills it saw (the write cursor moving on).
class RealTimeRing {
 public:
  explicit RealTimeRing(int handle) : record_(GetSoundRecord(handle)) {}
  void Stop() { thread_.Stop(); }
  int SmallestQueueMs() const {
    return static_cast<int>(int64_t{smallest_} * 1000 / record_->format.avgBytesPerSec);
  }
  int Refills() const { return refills_.load(); }

 private:
  void Play(const volatile int& stop) {
    SoundOutputBuffer* ring = GetCurrentSoundBuffer(record_);
    const int align = record_->format.blockAlign;
    const int ringBytes = record_->ringBytes;
    const int64_t rate = record_->format.avgBytesPerSec;
    auto writeCursor = [this] { return *static_cast<volatile int*>(&record_->writeCursor); };
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    int lastWrite = writeCursor();
    int64_t written = lastWrite;  // both counted from the ring's start, never wrapped
    int64_t played = 0;
    smallest_ = lastWrite;
    while (!stop) {
      Sleep(1);
      QueryPerformanceCounter(&now);
      played = (now.QuadPart - start.QuadPart) * rate / frequency.QuadPart / align * align;
      *static_cast<volatile int*>(&ring->positionSamples) =
          static_cast<int>(played % ringBytes) / align;
      const int write = writeCursor();
      if (write != lastWrite) refills_.fetch_add(1);
      written += ((write - lastWrite) % ringBytes + ringBytes) % ringBytes;
      lastWrite = write;
      if (written - played < smallest_) smallest_ = static_cast<int>(written - played);
    }
  }

  SoundRecord* record_;
  int smallest_ = 0;
  std::atomic<int> refills_{0};
  LoopThread thread_{[this](const volatile int& stop) { Play(stop); }};  // last: it uses the rest
};

// Watches the sound lock from a thread of its own while a sound loads: tries
// it about every millisecond without waiting, and over each run of tries that
// all found it taken adds up the time between tries that came close
// together. The refill needs the lock, so the longest such run is how long
// the load held the sound thread off. A try that comes late (the watcher held
// up by a busy machine) cannot say what the lock did meanwhile and adds
// nothing for the time it missed, so a busy machine can only shorten what
// the watcher sees, never lengthen it.
class SoundLockWatch {
 public:
  void Stop() { thread_.Stop(); }
  int LongestHoldMs() const { return static_cast<int>(longest_ / 1000); }

 private:
  // Tries further apart than this do not vouch for the time between them.
  static constexpr int64_t kTriesApartAtMost = 20000;

  static int64_t Microseconds() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return now.QuadPart * 1000000 / frequency.QuadPart;
  }
  void Watch(const volatile int& stop) {
    int64_t taken = 0;  // in the current run of tries that found it taken
    bool lastTaken = false;
    int64_t lastTry = Microseconds();
    while (!stop) {
      const int64_t now = Microseconds();
      const bool free = TryEnterSoundLock();
      if (free) {
        LeaveSoundLock();
        taken = 0;
      } else if (lastTaken && now - lastTry <= kTriesApartAtMost) {
        taken += now - lastTry;
        if (taken > longest_) longest_ = taken;
      }
      lastTaken = !free;
      lastTry = now;
      Sleep(1);
    }
  }

  int64_t longest_ = 0;
  LoopThread thread_{[this](const volatile int& stop) { Watch(stop); }};  // last: it uses the rest
};

// Longer than the queue a stream keeps (7/8 s at most): a load that held the
// refill off for its whole length would leave the stream without data.
constexpr DWORD kLongLoadMs = 1200;
// A load holds the sound lock only to add its handle and install what it
// made, a few milliseconds; the sound thread takes it every 30 ms. A load
// that held it longer than one refill's worth of play (1/8 s) would be
// doing its reading or decoding under it.
constexpr int kLongestLockHoldMs = 125;
// The queue's depth alone cannot show such a hold: a sound thread that a
// busy machine wakes late was seen to let the queue fall from 3/4 s to
// 350 ms. What the test asks of the refill itself is that it went on while
// the load waited: the slow reads and decodes below count the refills that
// the device playing meanwhile saw during their waits.
const RealTimeRing* deviceDuringLoad = nullptr;
int refillsWhileWaiting = 0;
void WaitLikeALongLoad() {
  const int before = deviceDuringLoad ? deviceDuringLoad->Refills() : 0;
  Sleep(kLongLoadMs);
  if (deviceDuringLoad) refillsWhileWaiting += deviceDuringLoad->Refills() - before;
}

// A file read from slow storage: every read waits before it reads.
FileAccessTable plainFiles;
int SlowRead(void* buffer, size_t size, size_t count, StreamHandle handle) {
  WaitLikeALongLoad();
  return plainFiles.Read(buffer, size, count, handle);
}

// A decoder slow to decode: the last opener tried, taking any data, handing
// out slowDecodeSeconds of 8000 Hz 16-bit mono silence after its long decode.
int slowDecodeSeconds = 1;
int SlowDecode(SoundDecoder* decoder) {
  WaitLikeALongLoad();
  const int bytes = slowDecodeSeconds * 16000;
  decoder->memory.pcm = static_cast<uint8_t*>(TRACKED_ALLOC_ZEROED(static_cast<size_t>(bytes)));
  if (!decoder->memory.pcm) return -1;
  decoder->memory.capacity = decoder->memory.pcmBytes = bytes;
  decoder->outFormat = MakePcmWaveFormat(1, 8000, 16);
  decoder->blockBytes = 16000;
  decoder->kind = kDecoderMemoryPcm;
  return 0;
}

// A playing stream is refilled while another sound loads: the loading does
// not hold the sound thread off, so the stream never runs out of data. Every
// road a load takes: decoded into memory (the file read slowly, or decoded
// slowly), streamed under create types 3 and 2 (the decoder opened slowly),
// a sound too long for memory, decoded and then opened again as a stream,
// and a memory sound given a loop start, which turns it into a stream (its
// data decoded slowly: the WAV openers are switched off for it).
TEST(SoundLoadingTest, AStreamKeepsItsQueueWhileALongFileLoads) {
  SoundSystemScope sound({.processorCount = 2});
  const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(6 * 16000, 5));
  const SoundBytes second = MakePcmWave(1, 8000, 16, PatternBytes(16000, 6));
  WriteFileBytes("long.wav", second);
  const SoundBytes undecodable(4000, 0);
  WriteFileBytes("undecodable.bin", undecodable);
  enum Road { kFile, kMemory, kLoopStart };
  const struct {
    const char* name;
    Road road;
    int createType;
    const char* file;
    bool slowReads;  // else the decoder is slow
    int seconds;
    int kind;
  } cases[] = {
      {"a file read slowly", kFile, kSoundCreateMemory, "long.wav", true, 1, kSoundKindMemory},
      {"a file decoded slowly", kMemory, kSoundCreateMemory, nullptr, false, 1, kSoundKindMemory},
      {"a file streamed from storage, opened slowly", kFile, kSoundCreateStreamFile,
       "undecodable.bin", false, 1, kSoundKindStream},
      {"an image streamed, opened slowly", kMemory, kSoundCreateStreamImage, nullptr, false, 1,
       kSoundKindStream},
      {"a sound too long for memory, decoded and opened slowly", kMemory, kSoundCreateMemory,
       nullptr, false, 181, kSoundKindStream},
      {"a memory sound turned into a stream for its loop, decoded slowly", kLoopStart,
       kSoundCreateMemory, nullptr, false, 1, kSoundKindStream},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSoundCreateType(kSoundCreateStreamImage);
    const int playing = FromMemory(wave, 1);
    SetSoundCreateType(c.createType);
    ASSERT_NE(playing, -1);
    ASSERT_EQ(PlaySoundHandle(playing, kSoundPlayBackground, 1), 0);
    const int memorySound = c.road == kLoopStart ? FromMemory(second, 1) : -1;
    const SoundDecoderOpener lastOpener = GetSoundSystemState().fallbackOpener;
    FileAccessTable slowFiles = plainFiles = *GetFileAccessTable();
    slowFiles.Read = SlowRead;
    slowDecodeSeconds = c.seconds;
    if (c.slowReads) {
      InstallFileAccessTable(&slowFiles);
    } else {
      SetSoundDecoderFallbackOpener(SlowDecode);
    }
    if (c.road == kLoopStart) SetSoundDecoderDisableMask(kDecoderMaskWavPcm | kDecoderMaskAcmWav);
    RealTimeRing device(playing);
    SoundLockWatch lockWatch;
    deviceDuringLoad = &device;
    refillsWhileWaiting = 0;
    int loaded = memorySound;
    if (c.road == kFile) loaded = LoadSoundFileToHandle(c.file, 1, -1);
    if (c.road == kMemory) loaded = FromMemory(undecodable, 1);
    if (c.road == kLoopStart) {
      EXPECT_EQ(SetSoundLoopPositionSamples(4000, loaded), 0);
    }
    device.Stop();
    lockWatch.Stop();
    deviceDuringLoad = nullptr;
    InstallFileAccessTable(nullptr);
    SetSoundDecoderFallbackOpener(lastOpener);
    SetSoundDecoderDisableMask(0);
    SetSoundCreateType(kSoundCreateMemory);
    ASSERT_NE(loaded, -1);
    EXPECT_EQ(GetSoundRecord(loaded)->kind, c.kind);
    EXPECT_EQ(GetSoundTotalSamples(loaded), c.seconds * 8000);
    printf("%s: the smallest queue while loading: %d ms, the longest hold of the sound lock: %d ms\n",
           c.name, device.SmallestQueueMs(), lockWatch.LongestHoldMs());
    EXPECT_LE(lockWatch.LongestHoldMs(), kLongestLockHoldMs) << "the load held the refill off";
    EXPECT_GT(refillsWhileWaiting, 0) << "no refill while the load waited";
    EXPECT_GT(device.SmallestQueueMs(), 0) << "the stream ran out of data";
    DeleteSoundHandle(loaded, 0);
    DeleteSoundHandle(playing, 0);
  }
}

// Every read through the file functions, counted, then passed on.
FileAccessTable filesBeforeCounting;
std::atomic<int> fileReads{0};
int CountedRead(void* buffer, size_t size, size_t count, StreamHandle handle) {
  fileReads.fetch_add(1);
  return filesBeforeCounting.Read(buffer, size, count, handle);
}

// A stream that plays straight from a file reads it in the refill, under the
// sound lock, through the worker thread that serves the file: the archive's
// worker on the game's road, or the worker with its read-ahead cache for a
// file a caller opened so. The device plays on while the refill waits for the
// worker; a pass adds at most 1/8 s of sound, so a wait longer than that takes
// more from the queue than the pass gives back, and a file whose every read
// waits so runs the stream dry. The wait is what the lock watch sees (a busy
// machine can only shorten it); the queue, which a sound thread woken late
// also shortens, must only never run out.
TEST(SoundLoadingTest, AStreamFromAFileKeepsItsQueueWhileTheFileIsRead) {
  SoundSystemScope sound({.processorCount = 2});
  const SoundBytes wave = MakePcmWave(1, 8000, 16, PatternBytes(6 * 16000, 9));
  ArchiveWriterOptions stored;
  stored.compress = false;  // a packed file is unpacked whole at its open
  WriteFileBytes("streamed.ARC", MakeArchiveImage({{"music.wav", wave}}, stored));
  WriteFileBytes("streamed.wav", wave);
  enum Road { kArchive, kCachedFile };
  const struct {
    const char* name;
    Road road;
  } roads[] = {
      {"a WAV in an archive, loaded as a stream from storage", kArchive},
      {"a file opened with the read-ahead cache, handed over as the caller's stream", kCachedFile},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.name);
    filesBeforeCounting = *GetFileAccessTable();
    FileAccessTable counting = filesBeforeCounting;
    counting.Read = CountedRead;
    InstallFileAccessTable(&counting);
    int handle = -1;
    StreamHandle file = 0;
    if (road.road == kArchive) {
      SetSoundCreateType(kSoundCreateStreamFile);
      handle = LoadSoundFileToHandle("streamed\\music.wav", 1, -1);
      SetSoundCreateType(kSoundCreateMemory);
    } else {
      file = OpenStream("streamed.wav", 1, 1, 0);
      handle = file ? AddSoundData(-1) : -1;
      const SourceStream stream = MakeSourceStream(GetFileStreamOps(), reinterpret_cast<void*>(file));
      int keeps = 1;
      if (handle != -1 && AddSreamSound(&stream, 0, handle, kSourceCallerStream, &keeps, -1) != 0) {
        DeleteSoundHandle(handle, 0);
        handle = -1;
      }
    }
    ASSERT_NE(handle, -1);
    ASSERT_EQ(GetSoundRecord(handle)->kind, kSoundKindStream);
    ASSERT_EQ(GetSoundRecord(handle)->sources[0].kind, kSourceCallerStream) << "read from the file";
    ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
    RealTimeRing device(handle);
    SoundLockWatch lockWatch;
    // The decoder reads a second of sound at a time: three reads take about
    // three seconds of play. Bounded far above that.
    const int readsBefore = fileReads.load();
    for (int wait = 0; wait < 3000 && fileReads.load() < readsBefore + 3; ++wait) Sleep(10);
    device.Stop();
    lockWatch.Stop();
    const int reads = fileReads.load() - readsBefore;
    const bool stillPlaying = CheckSoundHandlePlaying(handle) == 1;
    const int smallestQueueMs = device.SmallestQueueMs();  // read from the record
    DeleteSoundHandle(handle, 0);
    if (file) CloseStream(file);
    InstallFileAccessTable(&filesBeforeCounting);
    printf("%s: %d reads, the smallest queue: %d ms, the longest hold of the sound lock: %d ms\n",
           road.name, reads, smallestQueueMs, lockWatch.LongestHoldMs());
    EXPECT_GE(reads, 3) << "the stream did not read its file while it played";
    EXPECT_TRUE(stillPlaying);
    EXPECT_LE(lockWatch.LongestHoldMs(), kLongestLockHoldMs) << "a refill waited on the file";
    EXPECT_GT(smallestQueueMs, 0) << "the stream ran out of data";
  }
  ReleaseUnusedArchives();
}

// The game's road: an MP3 loaded into memory, given a loop position, played
// looping through the ring.
TEST(SoundLoadingTest, ALoopingMp3PlaysItsLoopRound) {
  SoundSystemScope sound;
  WriteFileBytes("tone.mp3", ReadMp3Fixture(TEST_SOURCE_DIR));
  const int handle = LoadSoundFileToHandle("tone.mp3", 3, -1);
  ASSERT_NE(handle, -1);
  const SoundRecord* memory = GetSoundRecord(handle);
  ASSERT_EQ(memory->kind, kSoundKindMemory);
  const SoundBytes pcm(memory->pcm, memory->pcm + memory->pcmBytes);
  ASSERT_EQ(SetSoundLoopPositionMs(250, handle), 0);
  const int loopBytes = ConvertMsToSamples(44100, 250) * 4;
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 1), 0);
  SoundBytes heard;
  for (int step = 0; step < 120; ++step) {
    SoundOutputBuffer* ring = GetCurrentSoundBuffer(GetSoundRecord(handle));
    const int total = ring->lengthSamples * 4;
    const int cursor = ring->positionSamples * 4;
    for (int i = 0; i < 11024; ++i) heard.push_back(ring->samples[(cursor + i) % total]);
    ring->positionSamples = (cursor + 11024) % total / 4;
    ProcessStreamSound(handle);
  }
  SoundBytes expected(pcm);
  while (expected.size() < heard.size()) {
    expected.insert(expected.end(), pcm.begin() + loopBytes, pcm.end());
  }
  expected.resize(heard.size());
  EXPECT_TRUE(heard == expected);
}

// The same on the device, refilled by the sound thread: the position runs
// to the end of the data and comes back into the loop, again and again,
// never leaving the sound.
TEST(SoundLoadingTest, ALoopingMp3PlaysOnTheDevice) {
  SoundSystemScope sound({.processorCount = 2, .softwareBuffers = false});
  WriteFileBytes("tone.mp3", ReadMp3Fixture(TEST_SOURCE_DIR));
  const int handle = LoadSoundFileToHandle("tone.mp3", 3, -1);
  ASSERT_NE(handle, -1);
  ASSERT_EQ(SetSoundLoopPositionMs(250, handle), 0);
  const int loopBytes = ConvertMsToSamples(44100, 250) * 4;
  ASSERT_EQ(PlaySoundHandle(handle, kSoundPlayLoop, 1), 0);
  const int total = GetSoundTotalSamples(handle) * 4;
  int loops = 0;
  int previous = 0;
  // The device plays faster than real time here, but not always: up to 6 s.
  for (int i = 0; i < 3000 && loops < 3; ++i) {
    Sleep(2);
    const int position = GetSoundHandlePosition(handle);
    ASSERT_GE(position, 0);
    ASSERT_LE(position, total);
    if (position < previous) {
      ++loops;
      EXPECT_GT(previous, (total + loopBytes) / 2) << "went back before the end";
      EXPECT_GE(position, loopBytes) << "went back past the loop start";
    }
    if (loops > 0) {
      ASSERT_GE(position, loopBytes);
    }
    previous = position;
  }
  EXPECT_EQ(loops, 3);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
  EXPECT_EQ(StopSoundHandle(handle), 0);
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0);
}

}  // namespace
