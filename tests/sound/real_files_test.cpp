// Files made at test time by the machine's own encoders (sox, oggenc, lame,
// ffmpeg; see real_files/make_real_files.sh), decoded by the library and
// compared with what each encoder's own decoder makes of the same file.
#include <windows.h>
#include <control.h>
#include <strmif.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrel.h"
#include "graphics/graph_handles.h"
#include "sound/acm_codec.h"
#include "sound/audio_conversion.h"
#include "sound/decoder_kinds.h"
#include "sound/movie_renderer.h"
#include "sound/movie_services.h"
#include "sound/sound_decoder.h"
#include "sound/sound_handles.h"
#include "sound/sound_state.h"
#include "sound/theora_decoder.h"
#include "support/library_session.h"
#include "support/log_capture.h"
#include "support/screen_capture.h"
#include "support/sound_fixtures.h"
#include "system/file_access.h"

namespace {

std::string RealFile(const std::string& name) { return std::string(REAL_FILES_DIR) + "/" + name; }

SoundBytes ReadWhole(const std::string& path) {
  SoundBytes bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  fclose(file);
  return bytes;
}

// A decoder over a file image in memory.
class ImageDecoder {
 public:
  explicit ImageDecoder(const SoundBytes& image)
      : image_(image), memory_(OpenMemoryStream(image_.data(), static_cast<int>(image_.size()))) {
    const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory_);
    result_ = OpenSoundDecoder(&stream, &decoder_);
  }
  ~ImageDecoder() {
    if (decoder_.valid) CloseSoundDecoder(&decoder_);
    CloseMemoryStream(memory_);
  }
  int result() const { return result_; }
  SoundDecoder* get() { return &decoder_; }
  SoundBytes ReadAll() {
    SoundBytes out;
    uint8_t chunk[4099];
    int got;
    while ((got = ReadSoundDecoder(&decoder_, chunk, sizeof chunk)) > 0) {
      out.insert(out.end(), chunk, chunk + got);
    }
    return out;
  }

 private:
  SoundBytes image_;
  MemoryStream* memory_;
  SoundDecoder decoder_ = {};
  int result_;
};

// "name.ext" -> "name.ref"
std::string ReferenceOf(const std::string& file) { return file.substr(0, file.rfind('.')) + ".ref"; }

int16_t At16(const SoundBytes& bytes, size_t index) {
  int16_t value;
  memcpy(&value, &bytes[2 * index], 2);
  return value;
}

class RealFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(LoadAcmCodec(), 0);
    GetSoundSystemState().decoderDisableMask = 0;
  }
};

// PCM through the WAV opener byte for byte; Vorbis through libvorbisfile,
// whose float synthesis rounds a few samples in ten thousand the other way
// with the Windows build's maths library than with the tool's.
TEST_F(RealFilesTest, PcmAndVorbisDecodeToTheToolsOwnDecode) {
  const struct {
    const char* file;
    int kind, channels, rate, bits;
    int largest;  // 0: byte for byte
  } cases[] = {
      {"pcm_u8_mono_8000.wav", kDecoderWavPcm, 1, 8000, 8, 0},
      {"pcm_u8_stereo_11025.wav", kDecoderWavPcm, 2, 11025, 8, 0},
      {"pcm_s16_mono_22050.wav", kDecoderWavPcm, 1, 22050, 16, 0},
      {"pcm_s16_stereo_44100.wav", kDecoderWavPcm, 2, 44100, 16, 0},
      {"pcm_s16_stereo_7350.wav", kDecoderWavPcm, 2, 7350, 16, 0},
      {"pcm_s16_stereo_32000_list.wav", kDecoderWavPcm, 2, 32000, 16, 0},
      {"vorbis_stereo_44100.ogg", kDecoderOgg, 2, 44100, 16, 1},
      {"vorbis_mono_22050.ogg", kDecoderOgg, 1, 22050, 16, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const SoundBytes image = ReadWhole(RealFile(c.file));
    const SoundBytes reference = ReadWhole(RealFile(ReferenceOf(c.file)));
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(reference.empty());
    ImageDecoder decoder(image);
    ASSERT_EQ(decoder.result(), 0);
    EXPECT_EQ(decoder.get()->kind, c.kind);
    EXPECT_EQ(decoder.get()->outFormat.channels, c.channels);
    EXPECT_EQ(static_cast<int>(decoder.get()->outFormat.samplesPerSec), c.rate);
    EXPECT_EQ(decoder.get()->outFormat.bitsPerSample, c.bits);
    EXPECT_EQ(GetSoundDecoderTotalBytes(decoder.get()), static_cast<int>(reference.size()));
    const SoundBytes pcm = decoder.ReadAll();
    ASSERT_EQ(pcm.size(), reference.size());
    if (c.largest == 0) {
      EXPECT_TRUE(pcm == reference);
    } else {
      size_t differing = 0;
      for (size_t i = 0; i < pcm.size() / 2; ++i) {
        const int diff = abs(At16(pcm, i) - At16(reference, i));
        EXPECT_LE(diff, c.largest) << "sample " << i;
        if (diff) ++differing;
      }
      EXPECT_LT(differing * 1000, pcm.size() / 2) << "fewer than one sample in a thousand";
    }
  }
}

// How far two 16-bit decodes of one file lie apart: the largest sample
// difference and the root mean square of the differences.
struct Difference {
  int largest;
  double rms;
};

Difference Compare16(const SoundBytes& a, const SoundBytes& b) {
  const size_t n = std::min(a.size(), b.size()) / 2;
  Difference d{0, 0};
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const int diff = abs(At16(a, i) - At16(b, i));
    d.largest = std::max(d.largest, diff);
    sum += static_cast<double>(diff) * diff;
  }
  d.rms = n ? std::sqrt(sum / n) : 0;
  return d;
}

// Lossy codecs decoded through the compression manager: the same length,
// the same sample positions (a shift of even one sample makes the tones
// differ by thousands) and only rounding apart. An MP3 with an encoder's tag
// is trimmed to the encoded sound; one without keeps the decoder's delay of
// 529 samples that the tool drops.
TEST_F(RealFilesTest, AdpcmAndMp3DecodeToTheToolsOwnDecodeWithinRounding) {
  const struct {
    const char* file;
    int channels, rate;
    int largest;  // the rounding between the two decoders
    bool lengthKnown;  // compressed WAV reports the converter's estimate
    int leadSamples;  // what ours holds before the reference's first sample
  } cases[] = {
      {"ima_mono_22050.wav", 1, 22050, 0, false, 0},
      {"ima_stereo_22050.wav", 2, 22050, 0, false, 0},
      // The two MS ADPCM decoders part only in the last, partial block.
      {"ms_mono_22050.wav", 1, 22050, 128, false, 0},
      {"ms_stereo_22050.wav", 2, 22050, 128, false, 0},
      {"mp3_cbr_info.mp3", 2, 44100, 4, true, 0},
      {"mp3_cbr_notag.mp3", 2, 44100, 4, true, 529},
      {"mp3_vbr_xing.mp3", 2, 44100, 4, true, 0},
      {"mp3_vbr_mono_22050.mp3", 1, 22050, 4, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const SoundBytes image = ReadWhole(RealFile(c.file));
    const SoundBytes reference = ReadWhole(RealFile(ReferenceOf(c.file)));
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(reference.empty());
    ImageDecoder decoder(image);
    ASSERT_EQ(decoder.result(), 0);
    EXPECT_EQ(decoder.get()->kind, kDecoderAcm);
    EXPECT_EQ(decoder.get()->outFormat.channels, c.channels);
    EXPECT_EQ(static_cast<int>(decoder.get()->outFormat.samplesPerSec), c.rate);
    const int blockAlign = decoder.get()->outFormat.blockAlign;
    const int expectedBytes = static_cast<int>(reference.size()) + c.leadSamples * blockAlign;
    if (c.lengthKnown) { EXPECT_EQ(GetSoundDecoderTotalBytes(decoder.get()), expectedBytes); }
    SoundBytes pcm = decoder.ReadAll();
    EXPECT_EQ(static_cast<int>(pcm.size()), expectedBytes);
    ASSERT_GE(pcm.size(), static_cast<size_t>(c.leadSamples * blockAlign));
    pcm.erase(pcm.begin(), pcm.begin() + c.leadSamples * blockAlign);
    const Difference d = Compare16(pcm, reference);
    EXPECT_LE(d.largest, c.largest) << "rms " << d.rms;
    EXPECT_LT(d.rms, 8.0);
  }
}

// A looping MP3 with an encoder's tag goes back through the parked
// conversion to the same trimmed samples a straight decode gives.
TEST_F(RealFilesTest, TrimmedMp3LoopsBackThroughTheParkedConversion) {
  const SoundBytes image = ReadWhole(RealFile("mp3_vbr_xing.mp3"));
  const SoundBytes reference = ReadWhole(RealFile("mp3_vbr_xing.ref"));
  ImageDecoder linear(image);
  ASSERT_EQ(linear.result(), 0);
  const SoundBytes straight = linear.ReadAll();
  ASSERT_EQ(straight.size(), reference.size());
  constexpr int kLoopStart = 30000;  // samples, 120000 bytes
  constexpr int kLoopBytes = kLoopStart * 4;
  ImageDecoder looping(image);
  ASSERT_EQ(looping.result(), 0);
  looping.get()->loopStartBytes = kLoopBytes;
  SoundBytes played = looping.ReadAll();
  EXPECT_TRUE(played == straight);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    // Parked within the lead before the loop start, so the loop-back
    // decodes at most that much again.
    EXPECT_GE(looping.get()->acm.parkedProduced, kLoopBytes - 10240);
    EXPECT_LE(looping.get()->acm.parkedProduced, kLoopBytes);
    // The loop-back reads nothing before the parked place: on the last pass
    // the compressed data before it is wiped while the decoder goes back.
    AcmDecoderState& acm = looping.get()->acm;
    const SoundBytes data(acm.data, acm.data + acm.dataBytes);
    if (pass == 1) memset(acm.data, 0, static_cast<size_t>(acm.parkedSourcePosition));
    SeekSoundDecoder(looping.get(), kLoopStart);
    memcpy(acm.data, data.data(), data.size());
    EXPECT_EQ(looping.get()->outPos, kLoopBytes);
    played = looping.ReadAll();
    ASSERT_EQ(played.size(), straight.size() - kLoopBytes);
    EXPECT_TRUE(std::equal(played.begin(), played.end(), straight.begin() + kLoopBytes));
  }
}

// Files the four openers refuse reach DirectShow, which decodes them whole
// into memory: a 24-bit WAVE_FORMAT_EXTENSIBLE WAV, a WAV that begins with a
// "JUNK" chunk, and an MPEG 2.5 MP3 at 8 kHz.
TEST_F(RealFilesTest, WhatTheOtherOpenersRefuseDecodesThroughDirectShow) {
  SoundSystemScope sound;
  ASSERT_EQ(sound.result(), 0);
  const struct {
    const char* file;
    int channels, rate, bits;
    int largest;  // 0: byte for byte
    int leadSamples;  // what ours holds before the reference's first sample
  } cases[] = {
      {"dshow_s24_stereo_44100.wav", 2, 44100, 24, 0, 0},
      {"dshow_junk_first_22050.wav", 2, 22050, 16, 0, 0},
      // Its frames are too small for an encoder's tag: the decoder's delay
      // of 529 samples stays, as through the compression manager.
      {"mp3_mpeg25_8000.mp3", 1, 8000, 16, 4, 529},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const SoundBytes image = ReadWhole(RealFile(c.file));
    const SoundBytes reference = ReadWhole(RealFile(ReferenceOf(c.file)));
    ASSERT_FALSE(image.empty());
    // Without the last-resort opener nothing takes the file, and the
    // openers that refused it leave nothing behind.
    GetSoundSystemState().decoderDisableMask = kDecoderMaskFallback;
    const MemoryTotals before = CurrentMemoryTotals();
    EXPECT_EQ(ImageDecoder(image).result(), -1);
    EXPECT_EQ(CurrentMemoryTotals(), before);
    GetSoundSystemState().decoderDisableMask = 0;
    LogCapture log;
    ImageDecoder decoder(image);
    ASSERT_EQ(decoder.result(), 0) << "is the GStreamer plugin for this format installed?\n"
                                   << log.Read();
    EXPECT_EQ(decoder.get()->kind, kDecoderMemoryPcm);
    EXPECT_EQ(decoder.get()->outFormat.channels, c.channels);
    EXPECT_EQ(static_cast<int>(decoder.get()->outFormat.samplesPerSec), c.rate);
    EXPECT_EQ(decoder.get()->outFormat.bitsPerSample, c.bits);
    SoundBytes pcm = decoder.ReadAll();
    EXPECT_EQ(GetSoundDecoderTotalBytes(decoder.get()), static_cast<int>(pcm.size()));
    const size_t lead = static_cast<size_t>(c.leadSamples) * decoder.get()->outFormat.blockAlign;
    ASSERT_EQ(pcm.size(), reference.size() + lead);
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<long>(lead));
    if (c.largest == 0) {
      EXPECT_TRUE(pcm == reference);
    } else {
      const Difference d = Compare16(pcm, reference);
      EXPECT_LE(d.largest, c.largest) << "rms " << d.rms;
    }
  }
}

// Files that common encoders write ("enc_*" in make_real_files.sh), each made
// from a 16-bit source kept beside it as raw PCM.
struct EncodedFile {
  const char* file;
  const char* source;
  int channels, rate;
  int leadFrames;  // what the decoder hands out before the source's first frame
  int paddingAtMost;  // frames that the format's blocks or frames add past the source's end
  // How far the sound may lie from the source, in 16-bit steps: the root
  // mean square of the differences and the largest one.
  double rms;
  int largest;
};

// Mono 22050 Hz (0.6 s), stereo 44100 Hz (0.5 s) and mono 8000 Hz (0.7 s).
constexpr char kMono22050[] = "enc_src_mono_22050.src";
constexpr char kStereo44100[] = "enc_src_stereo_44100.src";
constexpr char kMono8000[] = "enc_src_mono_8000.src";

// The differences allowed are what each codec makes of the source on this
// platform with some room; a sound one frame early or late lies further off
// (an rms of about 1450 at 440 Hz and 22050 Hz, 900 at 44100 Hz, 4000 at
// 8000 Hz), and one with its channels swapped far further. The padding
// allowed is a block or an MPEG audio frame (1152 frames) past the source;
// a compressed WAV streamed reports the converter's estimate of its length,
// which may run a frame further.
const EncodedFile kEncodedFiles[] = {
    // ffmpeg writes its bit rate as the average bytes (16000); its ADPCM
    // encoders start from the smallest step, so the first few samples lag
    // behind the source (in ffmpeg's own decode as far as in ours).
    {"enc_ima_ffmpeg_mono_22050.wav", kMono22050, 1, 22050, 0, 2040, 400, 12000},
    {"enc_ima_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 0, 1016, 250, 10000},
    {"enc_ima_sox_mono_22050.wav", kMono22050, 1, 22050, 0, 2040, 250, 600},
    {"enc_ms_sox_mono_22050.wav", kMono22050, 1, 22050, 0, 2040, 60, 300},
    {"enc_ms_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 0, 1016, 200, 5000},
    {"enc_gsm_sox_mono_8000.wav", kMono8000, 1, 8000, 0, 319, 2200, 20000},
    {"enc_mulaw_sox_mono_8000.wav", kMono8000, 1, 8000, 0, 0, 300, 800},
    {"enc_alaw_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 250, 500},
    // Nothing trims MPEG audio in a WAV: the encoder's delay (576 frames for
    // layer 3) and the decoder's (529 for layer 3, 481 for layer 2) come first.
    {"enc_mp3_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 1105, 3000, 800, 2000},
    {"enc_mp2_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 481, 3000, 800, 2000},
    {"enc_float_sox_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 1, 1},
    {"enc_float_ffmpeg_ext_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 1, 1},
    {"enc_s24_sox_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 0, 0},
    {"enc_s24_ffmpeg_ext_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 0, 0},
    {"enc_s32_sox_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 0, 0},
    {"enc_s32_ffmpeg_ext_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 0, 0},
    {"enc_rf64_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 0, 0},
    {"enc_junk_first_ffmpeg_stereo_44100.wav", kStereo44100, 2, 44100, 0, 0, 0, 0},
    // Trimmed to the encoded sound by the encoder's tag.
    {"enc_lame_stereo_44100.mp3", kStereo44100, 2, 44100, 0, 0, 800, 2000},
    {"enc_oggenc_stereo_44100.ogg", kStereo44100, 2, 44100, 0, 0, 250, 1200},
};

// A sample of PCM of any width the decoders hand out, on the 16-bit scale.
double Sample16At(const SoundBytes& pcm, const WaveFormat& format, size_t frame, int channel) {
  const uint8_t* p = &pcm[frame * format.blockAlign + channel * (format.bitsPerSample / 8)];
  switch (format.bitsPerSample) {
    case 8:
      return (p[0] - 128) * 256.0;
    case 16:
      return static_cast<int16_t>(p[0] | p[1] << 8);
    case 24:
      return static_cast<int32_t>(p[0] << 8 | p[1] << 16 | static_cast<uint32_t>(p[2]) << 24) /
             65536.0;
    default:
      return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                  static_cast<uint32_t>(p[3]) << 24) /
             65536.0;
  }
}

// What a sound holds: a memory sound's PCM, or what a stream plays once
// through its ring, up to the length it reports.
struct HeldSound {
  WaveFormat format;
  int frames;
  SoundBytes pcm;
};

HeldSound ReadHeldSound(int handle) {
  const SoundRecord* record = GetSoundRecord(handle);
  HeldSound held{record->format, GetSoundTotalSamples(handle), {}};
  if (record->kind == kSoundKindMemory) {
    held.pcm.assign(record->pcm, record->pcm + record->pcmBytes);
    return held;
  }
  EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 1), 0);
  RingListener listener(handle);
  for (int step = 0; step < 1000 && CheckSoundHandlePlaying(handle) == 1; ++step) {
    listener.Step(1024 * held.format.blockAlign);
  }
  EXPECT_EQ(CheckSoundHandlePlaying(handle), 0) << "the stream played to its end";
  held.pcm = listener.heard;
  held.pcm.resize(std::min(held.pcm.size(), static_cast<size_t>(held.frames) * held.format.blockAlign));
  return held;
}

struct SourceDifference {
  double rms;
  double largest;
  size_t largestAt;  // the frame
};

// How the sound, from the lead on, lies from the source.
SourceDifference CompareWithSource(const HeldSound& held, const SoundBytes& source, int channels,
                                   size_t lead) {
  const size_t frames = source.size() / (2 * channels);
  SourceDifference d{0, 0, 0};
  double sum = 0;
  for (size_t frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < channels; ++channel) {
      const double diff = std::fabs(Sample16At(held.pcm, held.format, frame + lead, channel) -
                                    At16(source, frame * channels + channel));
      sum += diff * diff;
      if (diff > d.largest) {
        d.largest = diff;
        d.largestAt = frame;
      }
    }
  }
  d.rms = std::sqrt(sum / static_cast<double>(frames * channels));
  return d;
}

// The lead at which the sound lies closest to the source, for a message.
size_t ClosestLead(const HeldSound& held, const SoundBytes& source, int channels) {
  const size_t frames = source.size() / (2 * channels);
  const size_t held_frames = held.pcm.size() / held.format.blockAlign;
  size_t best = 0;
  double bestRms = 1e300;
  for (size_t lead = 0; lead + frames <= held_frames; ++lead) {
    const double rms = CompareWithSource(held, source, channels, lead).rms;
    if (rms < bestRms) {
      bestRms = rms;
      best = lead;
    }
  }
  return best;
}

// The file loads on every road, each sound holding the source's frames
// after the decoder's lead within the codec's difference, and no more
// frames than the format's blocks or frames add.
void ExpectEncodedFileOnEveryRoad(const EncodedFile& c) {
  SCOPED_TRACE(c.file);
  const SoundBytes image = ReadWhole(RealFile(c.file));
  const SoundBytes source = ReadWhole(RealFile(c.source));
  ASSERT_FALSE(image.empty());
  ASSERT_FALSE(source.empty());
  const int sourceFrames = static_cast<int>(source.size()) / (2 * c.channels);
  for (const SoundLoadRoad& road : kEverySoundLoadRoad) {
    SCOPED_TRACE(road.name);
    LogCapture log;
    const int handle = LoadSoundByRoad(road, image, "encoded.snd");
    ASSERT_NE(handle, -1) << log.Read();
    const HeldSound held = ReadHeldSound(handle);
    EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
    EXPECT_EQ(held.format.channels, c.channels);
    EXPECT_EQ(static_cast<int>(held.format.samplesPerSec), c.rate);
    EXPECT_GE(held.frames, sourceFrames + c.leadFrames);
    EXPECT_LE(held.frames, sourceFrames + c.leadFrames + c.paddingAtMost);
    ASSERT_GE(held.pcm.size() / held.format.blockAlign,
              static_cast<size_t>(sourceFrames + c.leadFrames))
        << "the stream played short";
    const SourceDifference d = CompareWithSource(held, source, c.channels, c.leadFrames);
    if (d.rms > c.rms || d.largest > c.largest) {
      ADD_FAILURE() << "rms " << d.rms << ", largest " << d.largest << " at frame " << d.largestAt
                    << "; closest at a lead of " << ClosestLead(held, source, c.channels);
    }
    if (&road == &kEverySoundLoadRoad[0]) {
      printf("%s: %d bits, %d frames for %d, rms %.1f, largest %.0f\n", c.file,
             held.format.bitsPerSample, held.frames, sourceFrames, d.rms, d.largest);
    }
  }
}

// Sounds are heard through software rings, so what a stream plays is read.
class RealFilesRoadsTest : public testing::Test {
 protected:
  void SetUp() override { SetSoundDecoderDisableMask(0); }
  void TearDown() override { SetSoundDecoderDisableMask(0); }
  SoundSystemScope sound_;
};

TEST_F(RealFilesRoadsTest, FilesCommonEncodersWriteLoadOnEveryRoad) {
  ASSERT_EQ(sound_.result(), 0);
  for (const EncodedFile& c : kEncodedFiles) ExpectEncodedFileOnEveryRoad(c);
}

// With the Vorbis opener masked off, Ogg Vorbis goes on to the media graph
// like anything else the openers leave: a plain Vorbis file and a Theora
// movie whose Vorbis track comes first.
TEST_F(RealFilesRoadsTest, WithTheVorbisOpenerOffTheMediaGraphDecodesOggVorbis) {
  ASSERT_EQ(sound_.result(), 0);
  const EncodedFile cases[] = {
      {"enc_oggenc_stereo_44100.ogg", kStereo44100, 2, 44100, 0, 256, 250, 1500},
      {"enc_theora_vorbis_first_stereo_44100.ogv", kStereo44100, 2, 44100, 0, 256, 250, 1500},
  };
  SetSoundDecoderDisableMask(kDecoderMaskOgg);
  for (const EncodedFile& c : cases) ExpectEncodedFileOnEveryRoad(c);
}

// The JUNK-first and RF64 files go past the WAV openers to the media graph
// as the file holds them. With one field of their format zeroed, the format
// test refuses them on every road before the graph sees them, with the line
// every refusal logs.
TEST_F(RealFilesRoadsTest, ARefusedFormatBehindAnotherChunkNeverReachesTheMediaGraph) {
  ASSERT_EQ(sound_.result(), 0);
  const struct {
    const char* name;
    size_t offset, bytes;  // within the format record
  } fields[] = {
      {"average bytes 0", 8, 4}, {"block align 0", 12, 2}, {"no channels", 2, 2},
      {"rate 0", 4, 4},          {"0 bits", 14, 2},
  };
  MediaGraphOpenCounter graphOpens;
  for (const char* file :
       {"enc_junk_first_ffmpeg_stereo_44100.wav", "enc_rf64_ffmpeg_stereo_44100.wav"}) {
    SCOPED_TRACE(file);
    const SoundBytes image = ReadWhole(RealFile(file));
    const uint8_t fmt[] = {'f', 'm', 't', ' '};
    const size_t record = std::search(image.begin(), image.end(), fmt, fmt + 4) - image.begin() + 8;
    ASSERT_LT(record, image.size());
    for (const auto& field : fields) {
      SCOPED_TRACE(field.name);
      SoundBytes patched = image;
      std::fill_n(patched.begin() + static_cast<long>(record + field.offset), field.bytes, 0);
      for (const SoundLoadRoad& road : kEverySoundLoadRoad) {
        SCOPED_TRACE(road.name);
        LogCapture log;
        const int handle = LoadSoundByRoad(road, patched, "refused.wav");
        EXPECT_EQ(handle, -1);
        EXPECT_NE(log.Read().find("音声データのフォーマットが不正です"), std::string::npos)
            << log.Read();
        // A sound read from the file in place would keep it from the next road.
        if (handle != -1) DeleteSoundHandle(handle, 0);
      }
    }
  }
  EXPECT_EQ(graphOpens.count(), 0);
}

// The movie's frames against ffmpeg's decode of the same planes, converted
// by the colour formula of the movie path: each pixel takes the chroma
// sample of its own position under the layout's subsampling.
struct Planes {
  int width, height, chromaWidth, chromaHeight;
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
};

int Channel(double value) {
  const int t = static_cast<int>(value);
  return t < 0 ? 0 : t > 255 ? 255 : t;
}

TEST_F(RealFilesTest, TheoraInEveryChromaLayoutShowsThePictureInItsColours) {
  const struct {
    const char* name;
    int chromaShiftX, chromaShiftY;
  } cases[] = {{"420", 1, 1}, {"422", 1, 0}, {"444", 0, 0}};
  constexpr int kWidth = 168, kHeight = 100, kFrames = 4;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string base = RealFile(std::string("theora_") + c.name + "_168x100");
    const SoundBytes reference = ReadWhole(base + ".ref");
    const int chromaWidth = kWidth >> c.chromaShiftX;
    const int chromaHeight = kHeight >> c.chromaShiftY;
    const size_t frameBytes = kWidth * kHeight + 2 * chromaWidth * chromaHeight;
    ASSERT_EQ(reference.size(), frameBytes * kFrames);
    const std::string path = base + ".ogv";
    const StreamHandle stream = OpenStream(path.c_str(), 0, 1, 0);
    ASSERT_NE(stream, 0u);
    TheoraDecoder* decoder = OpenTheoraDecoder(GetFileAccessTable(), stream, 10);
    ASSERT_NE(decoder, nullptr);
    TheoraMovieInfo info{};
    ReadTheoraMovieInfo(decoder, &info);
    EXPECT_EQ(info.width, kWidth) << "the picture, not the coded frame";
    EXPECT_EQ(info.height, kHeight);
    EXPECT_EQ(info.frameCount, kFrames);
    const GraphImage& image = *GetTheoraFrameImage(decoder);
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    for (int frame = 0; frame < kFrames; ++frame) {
      SCOPED_TRACE(frame);
      if (frame > 0) {
        AdvanceTheoraFrame(decoder, 1);
        ASSERT_EQ(UpdateTheoraFrameImage(decoder, 1, 0), 1);
      }
      const uint8_t* y = &reference[frameBytes * frame];
      const uint8_t* u = y + kWidth * kHeight;
      const uint8_t* v = u + chromaWidth * chromaHeight;
      int largest = 0;
      double total = 0;
      for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x) {
          const int chroma = (row >> c.chromaShiftY) * chromaWidth + (x >> c.chromaShiftX);
          const double luma = (y[row * kWidth + x] - 16) * 1.164;
          const int cu = u[chroma] - 128, cv = v[chroma] - 128;
          const int expected[3] = {Channel(luma + 2.018 * cu),
                                   Channel(luma - 0.391 * cu - 0.813 * cv),
                                   Channel(luma + 1.596 * cv)};
          const uint8_t* got = static_cast<const uint8_t*>(image.pixels) + row * image.pitch + x * 4;
          for (int k = 0; k < 3; ++k) {
            const int diff = abs(got[k] - expected[k]);
            largest = std::max(largest, diff);
            total += diff;
          }
        }
      }
      // The 4:2:0 path works in integer tables: one step of rounding apart.
      EXPECT_LE(largest, 1);
      EXPECT_LT(total / (kWidth * kHeight * 3), 0.5);
    }
    CloseTheoraDecoder(decoder);
    CloseStream(stream);
  }
}

// Movies that only the platform's media graph plays (make_real_files.sh):
// ten frames at ten a second, a white band on the top 16 rows over the
// frame's number in binary as 16 x 16 blocks, bit 0 at the top left, red for
// a set bit and blue for a clear one.
constexpr int kMovieWidth = 64, kMovieHeight = 48, kMovieFrames = 10;
constexpr LONGLONG kMovieDuration = 10000000;  // 1 s in 100 ns units

struct Rgb {
  int r, g, b;
};

Rgb MovieSourcePixel(int frame, int x, int y) {
  if (y < 16) return {255, 255, 255};
  const int bit = (frame >> (x / 16 + 4 * (y / 16 - 1))) & 1;
  return bit ? Rgb{230, 40, 40} : Rgb{40, 40, 230};
}

// Each frame the callback was handed: the number it shows (-1 when its band
// is not white on top) and its largest channel difference from that source
// frame over the pixels compared.
struct ShownFrame {
  int number;
  int largest;
};
struct MovieWatch {
  int inset;  // pixels left out along every block edge
  std::vector<ShownFrame> shown;
} movieWatch;

// The frame is 24-bit RGB, top-down, blue first in memory.
Rgb PixelAt(const GraphImage& image, int x, int y) {
  const uint8_t* p = static_cast<const uint8_t*>(image.pixels) + y * image.pitch + x * 3;
  return {p[2], p[1], p[0]};
}

// The frame a picture of the movie's size shows, read through pixel(x, y).
template <typename Pixel>
ShownFrame ReadShownFrame(Pixel pixel, int inset) {
  const Rgb band = pixel(kMovieWidth / 2, 8);
  int number = band.r > 200 && band.g > 200 && band.b > 200 ? 0 : -1;
  for (int bit = 0; bit < 8 && number >= 0; ++bit) {
    const Rgb centre = pixel(bit % 4 * 16 + 8, (1 + bit / 4) * 16 + 8);
    if (centre.r > centre.b) number |= 1 << bit;
  }
  if (number < 0) return {number, 255};
  int largest = 0;
  for (int y = 0; y < kMovieHeight; ++y) {
    for (int x = 0; x < kMovieWidth; ++x) {
      if (x % 16 < inset || x % 16 >= 16 - inset || y % 16 < inset || y % 16 >= 16 - inset) continue;
      const Rgb got = pixel(x, y);
      const Rgb want = MovieSourcePixel(number, x, y);
      largest = std::max({largest, abs(got.r - want.r), abs(got.g - want.g), abs(got.b - want.b)});
    }
  }
  return {number, largest};
}

void WatchFrame(MovieRecord* movie, int) {
  const GraphImage& image = movie->frameImage;
  if (image.width != kMovieWidth || image.height != kMovieHeight) {
    movieWatch.shown.push_back({-1, 255});
    return;
  }
  movieWatch.shown.push_back(
      ReadShownFrame([&](int x, int y) { return PixelAt(image, x, y); }, movieWatch.inset));
}

// Updates the movie every 5 ms, as a drawn graph would, until done() or 20 s:
// a guard against a movie that never ends, where it should take one second.
template <typename Done>
void WatchMovie(int movie, Done done) {
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 20000) {
    UpdateMovieFrame(movie, 0);
    Sleep(5);
  }
}

// No public call starts a movie: a caller marks it to run and resumes it,
// as the main window's activation does.
void StartMovie(MovieRecord* record, int playType) {
  record->playType = playType;
  record->playing = 1;
  ResumeAllMovies();
}

std::vector<int> ShownNumbers() {
  std::vector<int> numbers;
  for (const ShownFrame& frame : movieWatch.shown) numbers.push_back(frame.number);
  return numbers;
}

std::string Listed(const std::vector<int>& numbers) {
  std::string text;
  for (const int n : numbers) text += std::to_string(n) + " ";
  return text;
}

struct MediaGraphMovie {
  const char* file;
  int inset;
  int tolerance;  // the largest channel difference from the source frame
};
const MediaGraphMovie kMediaGraphMovies[] = {
    {"dshow_png_64x48.avi", 0, 0},
    // 4:2:0 chroma is interpolated across the blocks' edges, so two pixels
    // along each are left out; inside, the decoders' colour conversions
    // differ by a few steps.
    {"dshow_mjpeg_64x48.avi", 2, 8},
};

// A movie the library does not decode itself plays through the platform's
// media graph into the frame renderer: its frames reach the callback the
// right way up in their own colours, in order from the first to the last;
// a single play reports its end, and a looping one starts again from the top.
TEST_F(RealFilesTest, MoviesPlayThroughTheMediaGraphToTheirEndAndLoop) {
  BindComForSound();
  for (const MediaGraphMovie& c : kMediaGraphMovies) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    int width = 0, height = 0;
    const int movie = OpenMovie(RealFile(c.file).c_str(), &width, &height, 0);
    ASSERT_NE(movie, -1) << "is the GStreamer plugin for this format installed?\n" << log.Read();
    MovieRecord* record = GetMovieRecord(movie);
    EXPECT_EQ(record->theora, 0);
    EXPECT_EQ(width, kMovieWidth);
    EXPECT_EQ(height, kMovieHeight);
    EXPECT_EQ(record->duration, kMovieDuration);
    EXPECT_EQ(record->stopPosition, kMovieDuration);
    movieWatch = {c.inset, {}};
    ASSERT_EQ(SetMovieFrameCallback(movie, WatchFrame, 0), 0);

    StartMovie(record, kSoundPlayBackground);
    WatchMovie(movie, [&] { return !record->playing; });
    EXPECT_EQ(record->playing, 0) << "the end was not reported";
    EXPECT_EQ(record->stopped, 1);
    const std::vector<int> once = ShownNumbers();
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once.front(), 0) << Listed(once);
    EXPECT_EQ(once.back(), kMovieFrames - 1) << Listed(once);
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end()) &&
                std::adjacent_find(once.begin(), once.end()) == once.end())
        << Listed(once);
    for (const ShownFrame& frame : movieWatch.shown) {
      EXPECT_LE(frame.largest, c.tolerance) << "frame " << frame.number;
    }

    // Looping: once the last frame has gone by, the first comes again.
    movieWatch.shown.clear();
    StartMovie(record, kSoundPlayLoop);
    auto wrapped = [&] {
      const std::vector<int> numbers = ShownNumbers();
      const auto last = std::find(numbers.begin(), numbers.end(), kMovieFrames - 1);
      return last != numbers.end() && std::find(last, numbers.end(), 1) != numbers.end();
    };
    WatchMovie(movie, wrapped);
    const std::vector<int> looped = ShownNumbers();
    EXPECT_TRUE(wrapped()) << Listed(looped);
    EXPECT_EQ(record->playing, 1);
    EXPECT_EQ(record->stopped, 0);
    for (const ShownFrame& frame : movieWatch.shown) {
      EXPECT_LE(frame.largest, c.tolerance) << "frame " << frame.number;
    }
    EXPECT_EQ(CloseMovieHandle(movie), 0);
  }
}

// A movie's graph finishes pausing only with its first frame in hand, so the
// clock that times the frames starts once that frame is ready: were it to
// start while the decoder is still starting up, as it may on a busy machine,
// the first frames would come late and be passed over at once by the ones
// behind them.
TEST_F(RealFilesTest, AMovieGraphFinishesPausingWithItsFirstFrameInHand) {
  BindComForSound();
  for (const MediaGraphMovie& c : kMediaGraphMovies) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    const int movie = OpenMovie(RealFile(c.file).c_str(), nullptr, nullptr, 0);
    ASSERT_NE(movie, -1) << log.Read();
    MovieRecord* record = GetMovieRecord(movie);
    movieWatch = {c.inset, {}};
    ASSERT_EQ(SetMovieFrameCallback(movie, WatchFrame, 0), 0);
    record->mediaControl->Pause();
    OAFilterState state = State_Stopped;
    EXPECT_EQ(record->mediaControl->GetState(20000, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    UpdateMovieFrame(movie, 0);
    EXPECT_EQ(Listed(ShownNumbers()), "0 ");
    EXPECT_EQ(CloseMovieHandle(movie), 0);
  }
}

// A movie opened and closed without ever running lets go of its graph
// cleanly, and knows its length from the graph all the same.
TEST_F(RealFilesTest, AMovieThatNeverRanClosesCleanly) {
  BindComForSound();
  for (const MediaGraphMovie& c : kMediaGraphMovies) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    const int movie = OpenMovie(RealFile(c.file).c_str(), nullptr, nullptr, 0);
    ASSERT_NE(movie, -1) << log.Read();
    EXPECT_EQ(GetMovieRecord(movie)->duration, kMovieDuration);
    EXPECT_EQ(GetMovieRecord(movie)->stopPosition, kMovieDuration);
    EXPECT_EQ(CloseMovieHandle(movie), 0);
    EXPECT_EQ(GetMovieRecord(movie), nullptr);
  }
}

// The same movies loaded as graphs, as a game loads them: each pass draws
// the graph on the screen, which brings the movie's frame into it, and reads
// the screen back. The frames the graph shows are the source frames within
// the same tolerance, from the first to the last; looping, the first comes
// again.
class RealMovieGraphTest : public StartedLibraryTest {};

TEST_F(RealMovieGraphTest, AMovieLoadedAsAGraphShowsItsFramesInTheGraph) {
  for (const MediaGraphMovie& c : kMediaGraphMovies) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    const int graph = LoadGraphFile(RealFile(c.file).c_str(), 0, 0, 0);
    ASSERT_NE(graph, -1) << log.Read();
    int width = 0, height = 0;
    ASSERT_EQ(QueryGraphSize(graph, &width, &height), 0);
    EXPECT_EQ(width, kMovieWidth);
    EXPECT_EQ(height, kMovieHeight);
    const int movie = GetGraphRecord(graph)->movie;
    MovieRecord* record = GetMovieRecord(movie);
    ASSERT_NE(record, nullptr);
    // The frames the screen showed, a run of passes showing one frame kept
    // once with its largest difference; what the graph held before the first
    // frame reached it is left out.
    std::vector<ShownFrame> drawn;
    auto drawAndRead = [&] {
      ClearDrawTarget(nullptr);
      PutGraph(0, 0, graph, 0);
      const Frame screen = ReadDrawTarget(kMovieWidth, kMovieHeight);
      const ShownFrame shown = ReadShownFrame(
          [&](int x, int y) {
            const uint32_t v = screen[static_cast<size_t>(y) * kMovieWidth + x];
            return Rgb{static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF),
                       static_cast<int>(v & 0xFF)};
          },
          c.inset);
      if (drawn.empty() && shown.number < 0) return;
      if (!drawn.empty() && drawn.back().number == shown.number) {
        drawn.back().largest = std::max(drawn.back().largest, shown.largest);
      } else {
        drawn.push_back(shown);
      }
    };
    auto numbers = [&] {
      std::vector<int> list;
      for (const ShownFrame& frame : drawn) list.push_back(frame.number);
      return list;
    };
    auto largest = [&] {
      int most = 0;
      for (const ShownFrame& frame : drawn) most = std::max(most, frame.largest);
      return most;
    };
    auto drawUntil = [&](auto done) {
      const DWORD start = GetTickCount();
      while (!done() && GetTickCount() - start < 20000) {
        drawAndRead();
        Sleep(5);
      }
    };

    // A new graph's pixels are undefined (here, what a graph freed before
    // held); black reads as no frame.
    ASSERT_EQ(FillGraphWithColor(graph, 0, 0, 0, 255), 0);
    StartMovie(record, kSoundPlayBackground);
    drawUntil([&] { return !record->playing; });
    drawAndRead();
    const std::vector<int> once = numbers();
    printf("%s once: %s(largest difference %d)\n", c.file, Listed(once).c_str(), largest());
    EXPECT_EQ(record->playing, 0) << "the end was not reported";
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once.front(), 0) << Listed(once);
    EXPECT_EQ(once.back(), kMovieFrames - 1) << Listed(once);
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end())) << Listed(once);
    EXPECT_LE(largest(), c.tolerance) << Listed(once);

    // Looping: the movie starts again from the top, runs to its last frame
    // and comes round to its first ones once more.
    drawn.clear();
    StartMovie(record, kSoundPlayLoop);
    auto wrapped = [&] {
      const std::vector<int> list = numbers();
      const auto first = std::find(list.begin(), list.end(), 1);
      const auto last = std::find(first, list.end(), kMovieFrames - 1);
      return last != list.end() && std::find(last, list.end(), 1) != list.end();
    };
    drawUntil(wrapped);
    const std::vector<int> looped = numbers();
    printf("%s looping: %s(largest difference %d)\n", c.file, Listed(looped).c_str(), largest());
    EXPECT_TRUE(wrapped()) << Listed(looped);
    EXPECT_EQ(std::count(looped.begin(), looped.end(), -1), 0) << Listed(looped);
    EXPECT_LE(largest(), c.tolerance) << Listed(looped);
    EXPECT_EQ(RemoveGraph(graph, 0), 0);
    EXPECT_EQ(GetMovieRecord(movie), nullptr) << "the movie is closed with its graph";
  }
}

// A movie loaded as a graph, drawn a few times and removed without ever
// running: the graph goes with its movie, and the program goes on.
TEST_F(RealMovieGraphTest, AMovieGraphThatNeverRanIsRemovedCleanly) {
  for (const MediaGraphMovie& c : kMediaGraphMovies) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    const int graph = LoadGraphFile(RealFile(c.file).c_str(), 0, 0, 0);
    ASSERT_NE(graph, -1) << log.Read();
    const int movie = GetGraphRecord(graph)->movie;
    ASSERT_NE(GetMovieRecord(movie), nullptr);
    EXPECT_EQ(GetMovieRecord(movie)->duration, kMovieDuration);
    for (int pass = 0; pass < 5; ++pass) {
      ClearDrawTarget(nullptr);
      EXPECT_EQ(PutGraph(0, 0, graph, 0), 0);
      Sleep(5);
    }
    EXPECT_EQ(RemoveGraph(graph, 0), 0);
    EXPECT_EQ(GetMovieRecord(movie), nullptr);
  }
}

// A movie with sound through the media graph, on the library's own roads:
// it loops at its end (the library moves it to the start and runs it), is
// paused and resumed as the window's activation does, and then goes with
// its graph or with the library. Under Wine the platform's parser can wait
// for ever in the graph's Stop after such a run; whatever the graph does,
// each road must come to its end. Each runs in a child process, so that a
// call that never returns fails the test instead of hanging it.
constexpr char kRoleGraphRemoved[] = "movie graph removed";
constexpr char kRoleLibraryEnded[] = "library ended under a movie graph";
// Each road takes a few seconds, and at most one given-up call more; the
// bound is only there so that a hang ends the child.
constexpr unsigned kMovieRoadChildMs = 90000;

TEST(MovieGraphRoadsTest, AMovieWithSoundLoopedPausedAndClosedNeverHangs) {
  for (const char* role : {kRoleGraphRemoved, kRoleLibraryEnded}) {
    SCOPED_TRACE(role);
    const DWORD start = GetTickCount();
    const int code = RunChildTest("RealMovieGraphTest.ChildLoopsPausesAndClosesAMovieWithSound",
                                  role, kMovieRoadChildMs);
    EXPECT_EQ(code, 0) << (code == -2 ? "the child had not ended after 90 s" : "the child failed");
    printf("%s: %lu ms\n", role, static_cast<unsigned long>(GetTickCount() - start));
  }
}

TEST_F(RealMovieGraphTest, ChildLoopsPausesAndClosesAMovieWithSound) {
  const std::string role = ChildRole();
  if (role != kRoleGraphRemoved && role != kRoleLibraryEnded) {
    GTEST_SKIP() << "runs as a child process";
  }
  LogCapture log;
  const int graph = LoadGraphFile(RealFile("dshow_mjpeg_pcm_64x48.avi").c_str(), 0, 0, 0);
  ASSERT_NE(graph, -1) << log.Read();
  const int movie = GetGraphRecord(graph)->movie;
  MovieRecord* record = GetMovieRecord(movie);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->theora, 0);
  StartMovie(record, kSoundPlayLoop);
  // Once at its end the library moves the movie back to its start: the
  // graph's position falls back by more than half the movie.
  LONGLONG last = 0;
  bool looped = false;
  const DWORD start = GetTickCount();
  while (!looped && record->mediaSeeking && GetTickCount() - start < 20000) {
    PutGraph(0, 0, graph, 0);
    LONGLONG now = last;
    if (record->mediaSeeking) record->mediaSeeking->GetCurrentPosition(&now);
    looped = now < last - kMovieDuration / 2;
    last = now;
    Sleep(5);
  }
  EXPECT_TRUE(looped) << "the movie did not come round to its start; at " << last;
  PauseAllMovies();
  ResumeAllMovies();
  for (int pass = 0; pass < 20; ++pass) {
    PutGraph(0, 0, graph, 0);
    Sleep(5);
  }
  if (role == kRoleGraphRemoved) {
    EXPECT_EQ(RemoveGraph(graph, 0), 0);
    EXPECT_EQ(GetMovieRecord(movie), nullptr);
  } else {
    session_.reset();
  }
  // Whether the platform's graph held on, for whoever reads the run.
  printf("%s\n", log.Read().c_str());
}

}  // namespace
