/*
 * Tests for the sound decoder, which opens in-memory images of WAV PCM, IMA ADPCM WAV, Ogg Vorbis
 * and MP3 and yields PCM. Each test opens a decoder through MemoryDecoder or by hand over a memory
 * stream, then checks the output format, the total byte count, the bytes read, and the behaviour
 * of seeks and loop-backs. The fixture loads the ACM codec and clears the decoder disable mask
 * before each test and again after it. Several tests take a tracked-memory total before they open
 * decoders and compare it afterwards, so every allocation made on a failed or finished open must
 * be released.
 */
#include "sound/sound_decoder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include "Ombrel.h"
#include "sound/acm_codec.h"
#include "sound/decoder_kinds.h"
#include "sound/sound_state.h"
#include "support/sound_fixtures.h"
#include "system/tracked_memory.h"

namespace {

// A decoder over a memory image, closed with everything it made.
class MemoryDecoder {
 public:
  // The open result is stored rather than asserted, so the rejection tests can expect -1 from the
  // same wrapper.
  explicit MemoryDecoder(const SoundBytes& image)
      : memory_(OpenMemoryStream(image.data(), static_cast<int>(image.size()))) {
    const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory_);
    result_ = OpenSoundDecoder(&stream, &decoder_);
  }
  ~MemoryDecoder() {
    // The decoder is closed only when its valid flag is set, and it is closed before the memory
    // stream it was opened over.
    if (decoder_.valid) CloseSoundDecoder(&decoder_);
    CloseMemoryStream(memory_);
  }
  int result() const { return result_; }
  SoundDecoder* operator->() { return &decoder_; }
  SoundDecoder* get() { return &decoder_; }

  // Reads until ReadSoundDecoder returns 0 or less. The odd 3001-byte chunk makes reads stop off
  // any 2- or 4-byte frame boundary.
  SoundBytes ReadAll() {
    SoundBytes out;
    uint8_t chunk[3001];
    int got;
    while ((got = ReadSoundDecoder(&decoder_, chunk, sizeof chunk)) > 0) {
      out.insert(out.end(), chunk, chunk + got);
    }
    return out;
  }

 private:
  MemoryStream* memory_;
  // Zero-initialised, so valid starts at 0 before the open writes the record.
  SoundDecoder decoder_ = {};
  int result_;
};

class SoundDecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    // Mask 0 leaves every opener enabled. TearDown clears it again so a test that sets the mask
    // leaves no trace in the next test.
    LoadAcmCodec();
    GetSoundSystemState().decoderDisableMask = 0;
  }
  void TearDown() override { GetSoundSystemState().decoderDisableMask = 0; }
};

// Reads the index-th 16-bit sample, counting across channels, in native byte order. memcpy avoids
// an unaligned int16_t load.
int16_t Sample16(const SoundBytes& bytes, size_t index) {
  int16_t value;
  memcpy(&value, &bytes[2 * index], 2);
  return value;
}

TEST_F(SoundDecoderTest, WavPcmLayoutsDecodeToTheirData) {
  const SoundBytes odd = PatternBytes(1001, 1);
  const SoundBytes stereo = PatternBytes(4000, 2);
  struct Case {
    const char* name;
    SoundBytes image;
    SoundBytes pcm;
    int channels, rate, bits;
  };
  // The 16-byte case gets its bits from the block align: 4 bytes over 2 channels gives 16 bits,
  // not the 12 written into the record.
  WaveFormat shortForm = MakePcmWaveFormat(2, 22050, 16);
  shortForm.bitsPerSample = 12;  // a 16-byte chunk takes its bits from the block align
  const Case cases[] = {
      {"8-bit mono, odd size", MakePcmWave(1, 11025, 8, odd), odd, 1, 11025, 8},
      {"16-bit stereo", MakePcmWave(2, 44100, 16, stereo), stereo, 2, 44100, 16},
      {"bext first, list between",
       MakeWaveImage(MakePcmWaveFormat(1, 8000, 16), stereo, 18, {{"bext", PatternBytes(603, 3)}},
                     {{"LIST", PatternBytes(17, 4)}, {"fact", PatternBytes(4, 5)}}),
       stereo, 1, 8000, 16},
      {"16-byte format chunk", MakeWaveImage(shortForm, stereo, 16), stereo, 2, 22050, 16},
  };
  // The odd case checks that a 1001-byte body of 1-byte frames is returned whole, with nothing
  // rounded off.
  for (const Case& c : cases) {
    MemoryDecoder decoder(c.image);
    ASSERT_EQ(decoder.result(), 0) << c.name;
    EXPECT_EQ(decoder->kind, kDecoderWavPcm) << c.name;
    EXPECT_EQ(decoder->outFormat.channels, c.channels) << c.name;
    EXPECT_EQ(decoder->outFormat.samplesPerSec, static_cast<uint32_t>(c.rate)) << c.name;
    EXPECT_EQ(decoder->outFormat.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(decoder->outFormat.extraSize, 0) << c.name;
    EXPECT_EQ(GetSoundDecoderTotalBytes(decoder.get()), static_cast<int>(c.pcm.size())) << c.name;
    EXPECT_EQ(decoder.ReadAll(), c.pcm) << c.name;
    // After the data is drained the end flag is set, and any further read, even of one byte,
    // returns 0.
    EXPECT_EQ(decoder->endOfData, 1) << c.name;
    uint8_t byte;
    EXPECT_EQ(ReadSoundDecoder(decoder.get(), &byte, 1), 0) << c.name;
  }
}

// One walk finds the format wherever its chunk stands. Only a file whose
// format leads goes to the WAV openers, and only there is a 16-byte PCM
// record completed from its block align; behind another chunk the record is
// as the file holds it, which is what the media graph reads.
TEST_F(SoundDecoderTest, TheChunkWalkFindsTheFormatWhereverItStands) {
  // Calls ReadWaveFile directly, so the checks see the parsed record, not an opened decoder.
  const SoundBytes pcm = PatternBytes(400, 13);
  WaveFormat noBits = MakePcmWaveFormat(2, 8000, 16);
  // Zero bits makes completion visible: it reads 16 only where the openers completed the record
  // from the block align, and 0 where the record is kept as stored.
  noBits.bitsPerSample = 0;
  const WaveChunk junk = {"JUNK", SoundBytes(28, 0)};
  SoundBytes rf64 = MakeWaveImage(noBits, pcm, 16, {{"ds64", SoundBytes(28, 0)}});
  // Replaces the RIFF magic, so the same chunk layout begins with RF64 instead.
  memcpy(&rf64[0], "RF64", 4);
  const SoundBytes leading = MakeWaveImage(noBits, pcm, 16);
  const struct {
    const char* name;
    SoundBytes image;
    bool openersRead;
    int bits;
  } cases[] = {
      {"format first", leading, true, 16},
      {"behind bext", MakeWaveImage(noBits, pcm, 16, {{"bext", PatternBytes(9, 1)}}), true, 16},
      {"list between", MakeWaveImage(noBits, pcm, 16, {}, {{"LIST", PatternBytes(6, 2)}}), true, 16},
      {"behind JUNK", MakeWaveImage(noBits, pcm, 16, {junk}), false, 0},
      {"behind bext and JUNK", MakeWaveImage(noBits, pcm, 16, {{"bext", {}}, junk}), false, 0},
      {"RF64", rf64, false, 0},
      {"no data chunk", SoundBytes(leading.begin(), leading.end() - pcm.size() - 8), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream* memory = OpenMemoryStream(c.image.data(), static_cast<int>(c.image.size()));
    const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
    WaveFile wave = {};
    ASSERT_EQ(ReadWaveFile(stream, &wave), 0);
    CloseMemoryStream(memory);
    EXPECT_EQ(wave.openersRead, c.openersRead);
    EXPECT_EQ(wave.format.bytes, 16);
    EXPECT_EQ(wave.format.format.channels, 2);
    EXPECT_EQ(wave.format.format.bitsPerSample, c.bits);
    // formatOffset points just past the chunk header, so the 4 bytes 8 before it are the chunk id.
    EXPECT_EQ(memcmp(&c.image[wave.formatOffset - 8], "fmt ", 4), 0);
    if (c.openersRead) {
      // Data offset and size are checked only for images that go to the openers.
      EXPECT_EQ(wave.dataBytes, static_cast<int>(pcm.size()));
      EXPECT_EQ(memcmp(&c.image[wave.dataOffset], pcm.data(), pcm.size()), 0);
    }
  }
}

// Each rejected image must fail the open with -1 and leave tracked memory as it was.
TEST_F(SoundDecoderTest, MalformedAndTruncatedFilesAreRejectedWithoutLeaks) {
  const SoundBytes pcm = PatternBytes(800, 6);
  const SoundBytes good = MakePcmWave(2, 8000, 16, pcm);
  WaveFormat noChannels = MakePcmWaveFormat(2, 8000, 16);
  noChannels.channels = 0;
  WaveFormat noBlock = MakePcmWaveFormat(2, 8000, 16);
  noBlock.blockAlign = 0;
  std::vector<std::pair<std::string, SoundBytes>> cases = {
      {"list chunk first",
       MakeWaveImage(MakePcmWaveFormat(1, 8000, 8), pcm, 18, {{"LIST", PatternBytes(8, 7)}})},
      {"no channels", MakeWaveImage(noChannels, pcm)},
      {"no block align", MakeWaveImage(noBlock, pcm)},
      {"format chunk of 14 bytes", MakeWaveImage(MakePcmWaveFormat(1, 8000, 8), pcm, 14)},
      {"not RIFF", SoundBytes(good.begin() + 1, good.end())},
      {"empty", {}},
  };
  // Every cut of a good file inside its header.
  constexpr size_t kHeaderBytes = 12 + 8 + 18 + 8;
  // Cuts at 0, 3, ..., 45 bytes: 16 truncated headers, all short of the data chunk's size field.
  for (size_t size = 0; size < kHeaderBytes; size += 3) {
    cases.push_back(
        {"cut at " + std::to_string(size), SoundBytes(good.begin(), good.begin() + size)});
  }
  // Snapshot taken after the case images are built, so only allocations made by opening and
  // closing decoders count.
  const MemoryTotals before = CurrentMemoryTotals();
  for (const auto& [name, image] : cases) {
    MemoryDecoder decoder(image);
    // On an unexpected success the message prints the kind of decoder that accepted the image.
    EXPECT_EQ(decoder.result(), -1) << name << " opened as kind " << decoder->kind;
  }
  // A cut inside the data, and a data size written as 0xFFFFFFFF by a
  // recorder that never came back to fill it in: the whole sample frames
  // that are there are the sound.
  for (size_t size = kHeaderBytes; size <= good.size(); size += 7) {
    SCOPED_TRACE(size);
    const SoundBytes image(good.begin(), good.begin() + size);
    MemoryDecoder cut(image);
    ASSERT_EQ(cut.result(), 0);
    EXPECT_EQ(cut->kind, kDecoderWavPcm);
    // Bytes past the header, rounded down to whole 4-byte stereo 16-bit frames. For example size
    // 53 leaves 7 bytes, which gives 4.
    const int frames = static_cast<int>(size - kHeaderBytes) / 4 * 4;
    EXPECT_EQ(GetSoundDecoderTotalBytes(cut.get()), frames);
    EXPECT_EQ(cut.ReadAll(), SoundBytes(pcm.begin(), pcm.begin() + frames));
  }
  SoundBytes streamed = good;
  const uint8_t unknown[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // The data chunk's size field is the last 4 bytes of the header, at offset 42.
  memcpy(&streamed[kHeaderBytes - 4], unknown, 4);
  {
    MemoryDecoder decoder(streamed);
    ASSERT_EQ(decoder.result(), 0);
    EXPECT_EQ(GetSoundDecoderTotalBytes(decoder.get()), static_cast<int>(pcm.size()));
    EXPECT_EQ(decoder.ReadAll(), pcm);
  }
  // Noise may hold something that looks like MPEG frames; it is then read
  // as such, without harm.
  for (uint32_t seed = 0; seed < 8; ++seed) {
    // Open may succeed or fail on noise. Either way, a successful open is read to the end to
    // exercise the decode path.
    MemoryDecoder decoder(PatternBytes(5000, seed));
    if (decoder.result() == 0) decoder.ReadAll();
  }
  // Every allocation made by the opens, reads and closes above has been released.
  EXPECT_EQ(CurrentMemoryTotals(), before);
}

TEST_F(SoundDecoderTest, WavSeeksMoveToTheSampleAndIgnoreTinySteps) {
  const SoundBytes pcm = PatternBytes(40000, 9);
  MemoryDecoder decoder(MakePcmWave(2, 8000, 16, pcm));
  ASSERT_EQ(decoder.result(), 0);
  uint8_t buffer[64];
  // 36 bytes is 9 frames of 16-bit stereo.
  ASSERT_EQ(ReadSoundDecoder(decoder.get(), buffer, 36), 36);
  // 3 samples of 16-bit stereo are 12 bytes: closer than 16, so nothing moves.
  EXPECT_EQ(SeekSoundDecoder(decoder.get(), 9 + 3), 0);
  // The 12-frame seek target is byte 48, only 12 bytes from 36, so the position is unchanged.
  EXPECT_EQ(decoder->outPos, 36);
  ASSERT_EQ(ReadSoundDecoder(decoder.get(), buffer, 8), 8);
  EXPECT_EQ(memcmp(buffer, &pcm[36], 8), 0);
  // Seeks count frames: 5000 frames × 4 bytes is byte 20000.
  EXPECT_EQ(SeekSoundDecoder(decoder.get(), 5000), 0);
  ASSERT_EQ(ReadSoundDecoder(decoder.get(), buffer, 64), 64);
  EXPECT_EQ(memcmp(buffer, &pcm[20000], 64), 0);
  // Past the end: reads end, and a seek back clears the end.
  SeekSoundDecoder(decoder.get(), 20000);
  EXPECT_EQ(ReadSoundDecoder(decoder.get(), buffer, 64), 0);
  EXPECT_EQ(decoder->endOfData, 1);
  SeekSoundDecoder(decoder.get(), 0);
  EXPECT_EQ(decoder->endOfData, 0);
  ASSERT_EQ(ReadSoundDecoder(decoder.get(), buffer, 64), 64);
  EXPECT_EQ(memcmp(buffer, &pcm[0], 64), 0);
}

TEST_F(SoundDecoderTest, ImaAdpcmWavDecodesThroughTheCompressionManager) {
  // Blocks larger than the 2048 compressed bytes fed per conversion must
  // still be converted whole, not taken for the end of the data.
  for (int blockAlign : {256, 4096}) {
    SCOPED_TRACE(blockAlign);
    // Four whole ADPCM blocks of samples, so the output length is known exactly.
    const int frames = 4 * ImaSamplesPerBlock(blockAlign);
    const SoundBytes tone = ToneSamples16(22050, 1, frames, 441);
    MemoryDecoder decoder(EncodeImaAdpcmWave(tone, 22050, blockAlign));
    ASSERT_EQ(decoder.result(), 0);
    EXPECT_EQ(decoder->kind, kDecoderAcm);
    EXPECT_EQ(decoder->outFormat.formatTag, kWaveFormatPcm);
    EXPECT_EQ(decoder->outFormat.bitsPerSample, 16);
    EXPECT_EQ(decoder->outFormat.channels, 1);
    const SoundBytes pcm = decoder.ReadAll();
    ASSERT_EQ(pcm.size(), tone.size());
    long long error = 0;
    // Mean absolute difference per sample. Lossy ADPCM is not compared byte for byte.
    for (int i = 0; i < frames; ++i) error += abs(Sample16(pcm, i) - Sample16(tone, i));
    EXPECT_LT(error / frames, 300) << "the decoded tone follows the source";
  }
}

TEST_F(SoundDecoderTest, OggVorbisDecodesAndSeeks) {
  const int frames = 22050;
  const SoundBytes tone = ToneSamples16(22050, 2, frames, 300);
  const SoundBytes image = EncodeOggVorbis(tone, 22050, 2);
  MemoryDecoder decoder(image);
  ASSERT_EQ(decoder.result(), 0);
  EXPECT_EQ(decoder->kind, kDecoderOgg);
  EXPECT_EQ(decoder->outFormat.samplesPerSec, 22050u);
  // Two channels of 16-bit samples give a 4-byte frame.
  EXPECT_EQ(decoder->outFormat.blockAlign, 4);
  EXPECT_EQ(GetSoundDecoderTotalBytes(decoder.get()), frames * 4);
  const SoundBytes pcm = decoder.ReadAll();
  ASSERT_EQ(pcm.size(), static_cast<size_t>(frames * 4));
  // Frame 11025 is byte 44100 of the linear decode; the read after the seek must match it there.
  SeekSoundDecoder(decoder.get(), 11025);
  uint8_t buffer[400];
  ASSERT_EQ(ReadSoundDecoder(decoder.get(), buffer, sizeof buffer), 400);
  EXPECT_EQ(memcmp(buffer, &pcm[11025 * 4], sizeof buffer), 0);

  const MemoryTotals before = CurrentMemoryTotals();
  // About 23 truncations of the Ogg image. Each must either fail to open or read to its end
  // without leaking.
  for (size_t size = 0; size < image.size(); size += image.size() / 23) {
    MemoryDecoder cut(SoundBytes(image.begin(), image.begin() + size));
    if (cut.result() == 0) cut.ReadAll();
  }
  EXPECT_EQ(CurrentMemoryTotals(), before);
}

TEST_F(SoundDecoderTest, Mp3WithTagsDecodesEveryFrame) {
  const SoundBytes image = ReadMp3Fixture(TEST_SOURCE_DIR);
  ASSERT_GT(image.size(), 1000u);
  MemoryDecoder decoder(image);
  ASSERT_EQ(decoder.result(), 0);
  EXPECT_EQ(decoder->kind, kDecoderAcm);
  EXPECT_EQ(decoder->outFormat.samplesPerSec, 44100u);
  EXPECT_EQ(decoder->outFormat.channels, 2);
  // 176400 is 44100 frames × 4 bytes; the expected block is 4/3 of that, 235200 bytes.
  EXPECT_EQ(decoder->blockBytes, 176400 * 4 / 3);
  // The data starts after the ID3v2 tag and stops before the 128-byte "TAG".
  EXPECT_EQ(memcmp(&image[0], "ID3", 3), 0);
  EXPECT_GT(decoder->dataOffset, 10);
  // Data spans from the end of the ID3v2 tag to the start of the 128-byte trailing tag.
  EXPECT_EQ(decoder->dataOffset + decoder->dataBytes, static_cast<int>(image.size()) - 128);
  const int total = GetSoundDecoderTotalBytes(decoder.get());
  // The total is a whole number of 1152-sample stereo 16-bit frames.
  EXPECT_EQ(total % (1152 * 4), 0);
  EXPECT_GE(total, 44100 * 4);
  const SoundBytes pcm = decoder.ReadAll();
  EXPECT_GE(static_cast<int>(pcm.size()), 44100 * 4);
  // The decode may yield at most one frame of 1152 samples more than the reported total.
  EXPECT_LE(static_cast<int>(pcm.size()), total + 1152 * 4);
  int peak = 0;
  for (size_t i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, abs(Sample16(pcm, i)));
  EXPECT_GT(peak, 8000) << "the tone is heard";
}

TEST_F(SoundDecoderTest, AcmLoopBackMatchesALinearDecode) {
  const SoundBytes image = ReadMp3Fixture(TEST_SOURCE_DIR);
  MemoryDecoder linear(image);
  ASSERT_EQ(linear.result(), 0);
  const SoundBytes reference = linear.ReadAll();
  const int loopStartSample = 20000;
  // Sample 20000 × 4 bytes per stereo frame gives a loop start at byte 80000.
  const int loopBytes = loopStartSample * 4;
  MemoryDecoder looping(image);
  ASSERT_EQ(looping.result(), 0);
  // Setting loopStartBytes directly lets the decoder park its conversion near that point during
  // the first pass.
  looping->loopStartBytes = loopBytes;
  for (int pass = 0; pass < 3; ++pass) {
    const SoundBytes played = looping.ReadAll();
    // The first pass plays from the start. Each pass after a loop-back must replay exactly the
    // tail of the linear decode.
    const size_t from = pass == 0 ? 0 : loopBytes;
    ASSERT_EQ(played.size(), reference.size() - from) << "pass " << pass;
    EXPECT_TRUE(std::equal(played.begin(), played.end(), reference.begin() + from))
        << "pass " << pass;
    // The parked conversion has caught up to within 10240 bytes of the loop
    // start and never passes it, so the loop-back resumes from there.
    EXPECT_GE(looping->acm.parkedProduced, loopBytes - 10240);
    EXPECT_LE(looping->acm.parkedProduced, loopBytes);
    // Seeks count frames, so 20000 frames lands outPos on byte 80000.
    SeekSoundDecoder(looping.get(), loopStartSample);
    EXPECT_EQ(looping->outPos, loopBytes);
  }
  // A loop-back converts again only what lies between the parked place and
  // the loop start: with the compressed data before the parked place wiped,
  // the loop still comes back to the same samples.
  const SoundBytes played = looping.ReadAll();
  ASSERT_EQ(played.size(), reference.size() - loopBytes);
  // Copies the compressed data so it can be put back after the wipe.
  const SoundBytes data(looping->acm.data, looping->acm.data + looping->acm.dataBytes);
  const int parkedAt = looping->acm.parkedSourcePosition;
  ASSERT_GT(parkedAt, 0);
  // Zeroes every compressed byte before the parked source position.
  memset(looping->acm.data, 0, static_cast<size_t>(parkedAt));
  SeekSoundDecoder(looping.get(), loopStartSample);
  // The data is restored only after the seek, so it is the seek that must not depend on the wiped
  // bytes.
  memcpy(looping->acm.data, data.data(), data.size());
  EXPECT_EQ(looping->outPos, loopBytes);
  const SoundBytes again = looping.ReadAll();
  ASSERT_EQ(again.size(), reference.size() - loopBytes);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), reference.begin() + loopBytes));
}

TEST_F(SoundDecoderTest, DisableMaskSkipsOpenersAndTheFallbackTakesTheRest) {
  const SoundBytes pcm = PatternBytes(4000, 10);
  const SoundBytes wave = MakePcmWave(2, 8000, 16, pcm);
  // With only the WAV PCM opener masked, the ACM opener accepts the same image.
  GetSoundSystemState().decoderDisableMask = kDecoderMaskWavPcm;
  {
    MemoryDecoder decoder(wave);
    ASSERT_EQ(decoder.result(), 0);
    EXPECT_EQ(decoder->kind, kDecoderAcm) << "the compression manager converts PCM too";
    EXPECT_EQ(decoder.ReadAll(), pcm);
  }
  // With this mask and no fallback opener set, no opener accepts the WAV and the open fails.
  GetSoundSystemState().decoderDisableMask = 0x1F;
  EXPECT_EQ(MemoryDecoder(wave).result(), -1);

  // The last-resort opener hands over whole PCM in memory.
  GetSoundSystemState().decoderDisableMask = 0x0F;
  // The fallback fills the decoder as memory PCM: 5000 bytes of 0x5A, mono 16-bit at 1000 Hz.
  SetSoundDecoderFallbackOpener([](SoundDecoder* decoder) {
    // Allocated through the tracked allocator, so the decoder's close can release it.
    decoder->memory.pcm = static_cast<uint8_t*>(TRACKED_ALLOC(5000));
    memset(decoder->memory.pcm, 0x5A, 5000);
    decoder->memory.pcmBytes = decoder->memory.capacity = 5000;
    decoder->outFormat = MakePcmWaveFormat(1, 1000, 16);
    // One second of 1000 Hz mono 16-bit is 2000 bytes.
    decoder->blockBytes = 2000;
    decoder->kind = kDecoderMemoryPcm;
    return 0;
  });
  {
    MemoryDecoder decoder(wave);
    ASSERT_EQ(decoder.result(), 0);
    // 1000 frames × 2 bytes skips 2000 bytes, leaving 3000 to read.
    SeekSoundDecoder(decoder.get(), 1000);
    EXPECT_EQ(decoder.ReadAll(), SoundBytes(3000, 0x5A));
  }
  // Clears the fallback so later tests do not open through it.
  SetSoundDecoderFallbackOpener(nullptr);
}

TEST_F(SoundDecoderTest, DecodeToMemoryHoldsTheWholeSound) {
  const SoundBytes pcm = PatternBytes(12346, 11);
  MemoryDecoder decoder(MakePcmWave(1, 8000, 16, pcm));
  ASSERT_EQ(decoder.result(), 0);
  uint8_t skip[100];
  // Reading 100 bytes first shows DecodeSoundToMemory still returns the sound from its start, all
  // 12346 bytes.
  ReadSoundDecoder(decoder.get(), skip, sizeof skip);
  WaveFormat format;
  void* block = nullptr;
  int size = 0;
  ASSERT_EQ(DecodeSoundToMemory(decoder.get(), &format, &block, &size), 0);
  EXPECT_EQ(size, 12346);
  EXPECT_EQ(memcmp(block, pcm.data(), pcm.size()), 0);
  EXPECT_EQ(format.samplesPerSec, 8000u);
  // The caller owns the returned block and frees it through the tracked allocator.
  FreeTrackedMemory(block);
}

// A stream's source is opened outside the sound lock and moved into its
// record afterwards: a decoder of each kind, copied elsewhere once opened and
// the original overwritten, reads what it would have read where it was
// opened.
TEST_F(SoundDecoderTest, AnOpenedDecoderReadsOnWhereItWasMoved) {
  const struct {
    const char* name;
    SoundBytes image;
    int kind;
  } cases[] = {
      {"WAV PCM", MakePcmWave(2, 8000, 16, PatternBytes(20000, 12)), kDecoderWavPcm},
      {"Ogg Vorbis", EncodeOggVorbis(ToneSamples16(22050, 2, 22050, 300), 22050, 2), kDecoderOgg},
      {"MP3", ReadMp3Fixture(TEST_SOURCE_DIR), kDecoderAcm},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDecoder reference(c.image);
    ASSERT_EQ(reference.result(), 0);
    ASSERT_EQ(reference->kind, c.kind);
    const SoundBytes expected = reference.ReadAll();
    MemoryStream* memory = OpenMemoryStream(c.image.data(), static_cast<int>(c.image.size()));
    const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
    SoundDecoder opened = {};
    ASSERT_EQ(OpenSoundDecoder(&stream, &opened), 0);
    uint8_t head[1000];
    ASSERT_EQ(ReadSoundDecoder(&opened, head, sizeof head), 1000);
    // A plain struct copy after 1000 bytes have been read. The original is then filled with 0xCD,
    // so anything still reading through the old record reads garbage.
    SoundDecoder moved = opened;
    memset(&opened, 0xCD, sizeof opened);
    SoundBytes got(head, head + sizeof head);
    uint8_t chunk[3001];
    int read;
    while ((read = ReadSoundDecoder(&moved, chunk, sizeof chunk)) > 0) {
      got.insert(got.end(), chunk, chunk + read);
    }
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size() << " bytes";
    // A seek back on the copy must also work, and reproduce the first 1000 bytes of the reference.
    SeekSoundDecoder(&moved, 0);
    ASSERT_EQ(ReadSoundDecoder(&moved, head, sizeof head), 1000);
    EXPECT_EQ(memcmp(head, expected.data(), sizeof head), 0) << "after a seek back";
    // Only the copy is closed; the overwritten original is never closed.
    CloseSoundDecoder(&moved);
    CloseMemoryStream(memory);
  }
}

}  // namespace
