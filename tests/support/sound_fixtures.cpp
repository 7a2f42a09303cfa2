/*
 * Builds the inputs sound tests need and the scaffolding that runs them. The byte builders write
 * little-endian RIFF/WAVE images, a sine tone, a seeded byte pattern, a mono IMA ADPCM WAV encoded
 * block by block and an Ogg Vorbis stream, all as SoundBytes. SoundSystemScope and
 * MediaGraphOpenCounter change global library state in their constructors and put it back in their
 * destructors, so each must be created before the calls it covers and destroyed after them.
 * RingListener plays the audio device's part on a software ring, and LoadSoundByRoad drives one
 * image through any entry of kEverySoundLoadRoad.
 */
#include "support/sound_fixtures.h"

#include <windows.h>

#include <math.h>
#include <string.h>

#include <fstream>
#include <iterator>

#include <vorbis/vorbisenc.h>

#include <gtest/gtest.h>

#include "Ombrel.h"
#include "sound/audio_conversion.h"
#include "sound/output_buffer.h"
#include "sound/sound_handles.h"
#include "sound/sound_loading.h"
#include "sound/sound_services.h"
#include "sound/sound_state.h"
#include "sound/stream_sound.h"
#include "support/file_fixtures.h"
#include "system/system_state.h"

namespace {

// Lowest byte first, as RIFF sizes are stored: 0x12345678 is written as 78 56 34 12.
void Put32(SoundBytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The size field counts only the data. An odd size gets one zero pad byte after the data, so the
// next chunk starts on an even offset: a 3-byte chunk takes 4 + 4 + 3 + 1 = 12 bytes.
void PutChunk(SoundBytes& out, const std::string& id, const SoundBytes& data) {
  out.insert(out.end(), id.begin(), id.end());
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

// Step sizes by step index, 0 to 88; EncodeImaNibble clamps the index into that range.
const int kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// How each nibble moves the step index. Only the three low bits choose the entry, so a nibble n
// and its sign-flipped twin n + 8 move it alike.
const int kImaIndexStep[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// One IMA ADPCM nibble for the sample, advancing the predictor as a decoder would.
int EncodeImaNibble(int sample, int* predictor, int* index) {
  const int step = kImaSteps[*index];
  int diff = sample - *predictor;
  // Bit 8 is the sign; bits 4, 2 and 1 stand for step, step/2 and step/4 of the difference's size.
  int nibble = 0;
  if (diff < 0) {
    nibble = 8;
    diff = -diff;
  }
  // delta starts at step/8 and gathers the same parts the bits take, so it is the change a decoder
  // rebuilds from the nibble, not the true difference; the predictor follows the decoder and
  // errors do not build up.
  int delta = step >> 3;
  // Worked: step 7 (index 0) and a difference of 10. 10 >= 7 sets bit 4 and leaves 3; 3 >= 3 sets
  // bit 2 and leaves 0; 0 < 1 leaves bit 1 clear. The nibble is 6, delta is 0 + 7 + 3 = 10, and
  // the index moves up by 6.
  if (diff >= step) {
    nibble |= 4;
    diff -= step;
    delta += step;
  }
  if (diff >= step >> 1) {
    nibble |= 2;
    diff -= step >> 1;
    delta += step >> 1;
  }
  if (diff >= step >> 2) {
    nibble |= 1;
    delta += step >> 2;
  }
  *predictor = Clamp(*predictor + ((nibble & 8) ? -delta : delta), -32768, 32767);
  *index = Clamp(*index + kImaIndexStep[nibble], 0, 88);
  return nibble;
}

// Reads the i-th 16-bit sample in host byte order. An index whose two bytes pass the end, a lone
// trailing byte included, gives 0, which is how the encoders fill a short last block or chunk.
int16_t SampleAt(const SoundBytes& samples, size_t i) {
  int16_t value = 0;
  if (2 * i + 1 < samples.size()) memcpy(&value, &samples[2 * i], 2);
  return value;
}

}  // namespace

// The "fmt " record is the struct's bytes, cut down or zero-padded up to formatBytes: 16 drops the
// trailing fields, and 20 adds two zero bytes. The chunks go in this order: the before chunks,
// "fmt ", the between chunks, then "data".
SoundBytes MakeWaveImage(const WaveFormat& format, const SoundBytes& data, int formatBytes,
                         const std::vector<WaveChunk>& before,
                         const std::vector<WaveChunk>& between) {
  SoundBytes body;
  body.insert(body.end(), {'W', 'A', 'V', 'E'});
  for (const WaveChunk& chunk : before) PutChunk(body, chunk.id, chunk.data);
  SoundBytes formatRecord(reinterpret_cast<const uint8_t*>(&format),
                          reinterpret_cast<const uint8_t*>(&format) + sizeof format);
  formatRecord.resize(static_cast<size_t>(formatBytes), 0);
  PutChunk(body, "fmt ", formatRecord);
  for (const WaveChunk& chunk : between) PutChunk(body, chunk.id, chunk.data);
  PutChunk(body, "data", data);
  SoundBytes out = {'R', 'I', 'F', 'F'};
  // The RIFF size counts the body, "WAVE" included, but not the 8 bytes of "RIFF" and the size
  // field itself.
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

SoundBytes MakePcmWave(int channels, int rate, int bits, const SoundBytes& pcm) {
  return MakeWaveImage(MakePcmWaveFormat(channels, rate, bits), pcm);
}

// Every channel of a frame gets the same little-endian sample, and the phase starts at 0 on frame
// 0. For example, rate 8000, hz 1000 and frame 2 give sin(pi/2) x 12000 = 12000 in each channel.
SoundBytes ToneSamples16(int rate, int channels, int frames, double hz, double amplitude) {
  SoundBytes out;
  out.reserve(static_cast<size_t>(frames) * channels * 2);
  for (int frame = 0; frame < frames; ++frame) {
    const auto value = static_cast<int16_t>(
        lround(amplitude * sin(2 * 3.14159265358979323846 * hz * frame / rate)));
    for (int channel = 0; channel < channels; ++channel) {
      out.push_back(static_cast<uint8_t>(value));
      out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
    }
  }
  return out;
}

// The seed is spread by a multiply and an add of 1, and each byte is the top byte of the next
// multiply-add step, so the same size and seed always give the same bytes.
SoundBytes PatternBytes(int size, uint32_t seed) {
  SoundBytes out(static_cast<size_t>(size));
  uint32_t state = seed * 2654435761u + 1;
  for (uint8_t& byte : out) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return out;
}

// Each block opens with a 4-byte header: the first sample as the predictor, the step index and a
// zero byte. Two nibbles per byte follow, low nibble first, for the block's other samples. With
// blockAlign 256, a block holds 505 samples: the header's one plus 252 bytes of two. A last block
// that runs short of samples is filled with nibbles for 0.
SoundBytes EncodeImaAdpcmWave(const SoundBytes& monoSamples16, int rate, int blockAlign) {
  const int samplesPerBlock = ImaSamplesPerBlock(blockAlign);
  const size_t frames = monoSamples16.size() / 2;
  SoundBytes data;
  // The step index carries over from block to block and is written into each header; only the
  // predictor restarts, at each block's first sample.
  int index = 0;
  for (size_t start = 0; start < frames; start += static_cast<size_t>(samplesPerBlock)) {
    int predictor = SampleAt(monoSamples16, start);
    data.push_back(static_cast<uint8_t>(predictor));
    data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(predictor) >> 8));
    data.push_back(static_cast<uint8_t>(index));
    data.push_back(0);
    for (int i = 1; i < samplesPerBlock; i += 2) {
      const int low = EncodeImaNibble(SampleAt(monoSamples16, start + i), &predictor, &index);
      const int high = EncodeImaNibble(SampleAt(monoSamples16, start + i + 1), &predictor, &index);
      data.push_back(static_cast<uint8_t>(low | high << 4));
    }
  }
  WaveFormat format = {};
  format.formatTag = kWaveFormatImaAdpcm;
  format.channels = 1;
  format.samplesPerSec = static_cast<uint32_t>(rate);
  // Integer division: rate 22050 with blockAlign 256 gives 22050 x 256 / 505 = 11177.
  format.avgBytesPerSec = static_cast<uint32_t>(rate * blockAlign / samplesPerBlock);
  format.blockAlign = static_cast<uint16_t>(blockAlign);
  format.bitsPerSample = 4;
  format.extraSize = 2;
  // A 20-byte record leaves room for the two extra bytes after the 18 that the extra size ends.
  SoundBytes image = MakeWaveImage(format, data, 20);
  // The two extra bytes of the format record: samples per block.
  const size_t extraAt = 12 + 8 + 18;
  // Offset 38 is 12 bytes of "RIFF", size and "WAVE", then 8 of the "fmt " chunk header, then 18
  // into the record. The offset holds only because no chunk is placed before "fmt ".
  image[extraAt] = static_cast<uint8_t>(samplesPerBlock);
  image[extraAt + 1] = static_cast<uint8_t>(samplesPerBlock >> 8);
  return image;
}

// The header packets go out first, then the audio in chunks of 1024 frames scaled to -1..1. Each
// chunk is followed by drain, which pulls every ready block through analysis and the bitrate
// manager and appends every full page. The quality setting is 0.4 and the stream's serial number
// is 1.
SoundBytes EncodeOggVorbis(const SoundBytes& samples16, int rate, int channels) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  SoundBytes out;
  ogg_page page;
  auto putPage = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  while (ogg_stream_flush(&stream, &page)) putPage(page);
  // Only whole interleaved frames count; leftover bytes are ignored.
  const int frames = static_cast<int>(samples16.size() / 2 / channels);
  constexpr int kChunk = 1024;
  auto drain = [&]() {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) putPage(page);
      }
    }
  };
  for (int start = 0; start < frames; start += kChunk) {
    const int count = frames - start < kChunk ? frames - start : kChunk;
    float** buffer = vorbis_analysis_buffer(&dsp, count);
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < channels; ++c) {
        buffer[c][i] =
            SampleAt(samples16, static_cast<size_t>(start + i) * channels + c) / 32768.0f;
      }
    }
    vorbis_analysis_wrote(&dsp, count);
    drain();
  }
  // Writing 0 frames marks the end of the stream, so that the last blocks come out of analysis.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page)) putPage(page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// A file that cannot be opened reads as no bytes, so a test gets an empty image rather than an
// error.
SoundBytes ReadMp3Fixture(const std::string& testSourceDir) {
  std::ifstream in(HostPathToWindows(testSourceDir + "/sound/fixtures/tone.mp3"), std::ios::binary);
  return SoundBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

MemoryTotals CurrentMemoryTotals() {
  const TrackedMemoryState& memory = GetSystemState().memory;
  return {memory.blockCount, memory.totalSize};
}

// CoInitialize is called only when the binding found it, and its result is not checked.
void BindComForSound() {
  BindSystemDlls();
  const auto coInitialize = GetSystemState().dlls.ole32.CoInitialize;
  if (coInitialize) coInitialize(nullptr);
}

// Clears the state first, then binds COM before the sound system starts. The processor count is
// saved and replaced before InitializeSoundSystem, so the start sees the test's value.
// softwareMixing is set only after the start.
SoundSystemScope::SoundSystemScope(const SoundSystemOptions& options) {
  // As at start-up: an earlier library session's end request is forgotten.
  ClearSystemStateForStartup();
  BindComForSound();
  SystemInfo& info = GetSystemState().info;
  savedProcessorCount_ = info.processorCount;
  info.processorCount = options.processorCount;
  result_ = InitializeSoundSystem();
  GetSoundSystemState().softwareMixing = options.softwareBuffers ? 1 : 0;
}

// Works in reverse order: the system stops before mixing and the processor count are put back.
SoundSystemScope::~SoundSystemScope() {
  TerminateSoundSystem();
  GetSoundSystemState().softwareMixing = 0;
  GetSystemState().info.processorCount = savedProcessorCount_;
}

namespace {
// Shared by every MediaGraphOpenCounter. Each constructor resets it, so nested counters share one
// count.
int mediaGraphOpens = 0;
// Counts the call, then opens as the media graph opener does, so decoding itself is unchanged.
int CountMediaGraphOpen(SoundDecoder* decoder) {
  ++mediaGraphOpens;
  return OpenDirectShowDecoder(decoder);
}
}  // namespace

MediaGraphOpenCounter::MediaGraphOpenCounter() {
  mediaGraphOpens = 0;
  SetSoundDecoderFallbackOpener(CountMediaGraphOpen);
}

// Restores the media graph opener itself, not whatever opener was set before the counter.
MediaGraphOpenCounter::~MediaGraphOpenCounter() { SetSoundDecoderFallbackOpener(OpenDirectShowDecoder); }

int MediaGraphOpenCounter::count() const { return mediaGraphOpens; }

// Works in bytes of the ring: the cursor is positionSamples x blockAlign, reads wrap at
// lengthSamples x blockAlign, and the new position rounds down to whole blocks. Worked: 100
// samples of 4 bytes make 400 bytes. At position 98 (byte 392), Move(16) hears bytes 392 to 399
// and then 0 to 7, and leaves the position at 408 % 400 / 4 = 2. A part block is heard, but the
// position stops at the block's start, so the next Move hears those bytes again.
void RingListener::Move(int bytes) {
  SoundOutputBuffer* ring = GetCurrentSoundBuffer(GetSoundRecord(handle_));
  if (!ring || !ring->samples) {
    ADD_FAILURE() << "the sound plays through no software ring";
    return;
  }
  const int align = ring->format.blockAlign;
  const int total = ring->lengthSamples * align;
  const int cursor = ring->positionSamples * align;
  for (int i = 0; i < bytes; ++i) heard.push_back(ring->samples[(cursor + i) % total]);
  ring->positionSamples = (cursor + bytes) % total / align;
}

void RingListener::Refill() { ProcessStreamSound(handle_); }

// Three create types for each of the two load calls, and three source kinds for each of the two
// stream adders: twelve roads.
const SoundLoadRoad kEverySoundLoadRoad[12] = {
    {"LoadSoundFileToHandle, type 0", SoundRoadKind::kLoadFile, kSoundCreateMemory},
    {"LoadSoundFileToHandle, type 2", SoundRoadKind::kLoadFile, kSoundCreateStreamImage},
    {"LoadSoundFileToHandle, type 3", SoundRoadKind::kLoadFile, kSoundCreateStreamFile},
    {"CreateSoundHandleFromMemory, type 0", SoundRoadKind::kFromMemory, kSoundCreateMemory},
    {"CreateSoundHandleFromMemory, type 2", SoundRoadKind::kFromMemory, kSoundCreateStreamImage},
    {"CreateSoundHandleFromMemory, type 3", SoundRoadKind::kFromMemory, kSoundCreateStreamFile},
    {"AddStreamSoundFile, decoded", SoundRoadKind::kAddStreamFile, kSourceDecodedImage},
    {"AddStreamSoundFile, copied", SoundRoadKind::kAddStreamFile, kSourceFileImage},
    {"AddStreamSoundFile, read in place", SoundRoadKind::kAddStreamFile, kSourceCallerStream},
    {"AddStreamSoundMemory, decoded", SoundRoadKind::kAddStreamMemory, kSourceDecodedImage},
    {"AddStreamSoundMemory, copied", SoundRoadKind::kAddStreamMemory, kSourceFileImage},
    {"AddStreamSoundMemory, read in place", SoundRoadKind::kAddStreamMemory, kSourceCallerStream},
};

// The file roads write the image to path first; the memory roads pass image.data() straight in.
int LoadSoundByRoad(const SoundLoadRoad& road, const SoundBytes& image, const char* path) {
  const int size = static_cast<int>(image.size());
  switch (road.kind) {
    case SoundRoadKind::kLoadFile: {
      WriteFileBytes(path, image);
      // The create type is set only around the one load call and then put back to
      // kSoundCreateMemory, so one road's type never reaches the next load.
      SetSoundCreateType(road.type);
      const int handle = LoadSoundFileToHandle(path, 1, -1);
      SetSoundCreateType(kSoundCreateMemory);
      return handle;
    }
    case SoundRoadKind::kFromMemory: {
      SetSoundCreateType(road.type);
      const int handle = CreateSoundHandleFromMemory(image.data(), size, 1, -1);
      SetSoundCreateType(kSoundCreateMemory);
      return handle;
    }
    case SoundRoadKind::kAddStreamFile:
    case SoundRoadKind::kAddStreamMemory: {
      const bool file = road.kind == SoundRoadKind::kAddStreamFile;
      if (file) WriteFileBytes(path, image);
      // A stream road first makes an empty handle. An adder's 0 means the source was taken; any
      // other answer deletes the handle and gives -1.
      const int handle = AddSoundData(-1);
      if (handle == -1) return -1;
      const int added = file ? AddStreamSoundFile(path, 0, handle, road.type, -1)
                             : AddStreamSoundMemory(image.data(), size, 0, handle, road.type, -1);
      if (added == 0) return handle;
      DeleteSoundHandle(handle, 0);
      return -1;
    }
  }
  // Reached only for a kind outside the enum.
  return -1;
}
