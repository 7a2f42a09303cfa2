// The PCM description every sound carries: the 18-byte WAVEFORMATEX layout,
// kept free of the Windows headers so decoders build anywhere.
#ifndef OMBREL_SOUND_WAVE_FORMAT_H
#define OMBREL_SOUND_WAVE_FORMAT_H

#include <stdint.h>

#pragma pack(push, 2)
struct WaveFormat {
  uint16_t formatTag;  // 1 PCM
  uint16_t channels;
  uint32_t samplesPerSec;
  uint32_t avgBytesPerSec;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "the format record has the WAVEFORMATEX layout");

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatImaAdpcm = 0x11;
constexpr uint16_t kWaveFormatMpegLayer3 = 85;

// A PCM format with the derived fields filled in.
WaveFormat MakePcmWaveFormat(int channels, int samplesPerSec, int bitsPerSample);

// A format record as a sound file holds it: its first 18 bytes (a 16-byte
// PCM record completed as the WAV openers complete it), the first word of
// its extra bytes (0 when it has none) and its length in bytes.
struct WaveFormatRecord {
  WaveFormat format;
  uint16_t firstExtraWord;
  int bytes;
};

// The one test of a format before any codec, device buffer or sum sees it:
// what a file must have to be decoded and sized safely, and no more.
// Channels, rate, block align and average bytes non-zero and bounded, extra
// bytes within the record, and what the format tag needs besides (PCM: whole
// bytes per sample, block align and average bytes as they follow from
// channels and bits; IMA ADPCM: 4-bit, one or two channels, blocks of whole
// 4-byte words whose samples per block the extra word states; MPEG layer 3:
// one or two channels at an MPEG rate, at most 320 kbit/s, with its 12 extra
// bytes). A compressed format's average bytes need not agree with its block:
// nothing is sized from them, and encoders write a bit rate there. A tag it
// does not know gets the checks every format needs. Every field that is
// divided by or sizes a one-second block is non-zero and bounded, so a
// malformed header cannot cause a division by zero or a huge allocation.
bool IsValidWaveFormat(const WaveFormatRecord& record);
// The same for a PCM format that a decoder hands out (its extra bytes are
// not looked at).
bool IsValidPcmFormat(const WaveFormat& format);

// The primary buffer's format from the device's capabilities: stereo and
// 16-bit when the device has them, its highest secondary rate but never
// above 44100 Hz.
WaveFormat MakePrimaryBufferFormat(bool stereo, bool sixteenBit, int maxSecondaryRate);

// Rounds bytes down, or up, to a whole number of blocks.
inline int RoundDownToBlock(int bytes, int blockAlign) { return bytes / blockAlign * blockAlign; }
inline int RoundUpToBlock(int bytes, int blockAlign) {
  return (bytes + blockAlign - 1) / blockAlign * blockAlign;
}

#endif
