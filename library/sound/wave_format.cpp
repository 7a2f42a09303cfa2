#include "sound/wave_format.h"

namespace {

// Eight channels of 32-bit samples at 192 kHz is far above anything a sound
// file of this library holds; anything beyond is a corrupt header.
constexpr uint32_t kMaxBytesPerSecond = 8 * 4 * 192000;
constexpr uint32_t kMaxSamplesPerSecond = 192000;
constexpr uint16_t kMaxChannels = 8;
constexpr uint16_t kMaxPcmBits = 32;
constexpr int kWaveFormatBytes = 18;
constexpr int kPcmRecordBytes = 16;

// IMA ADPCM: each channel's block starts with a 4-byte header holding its
// first sample, then 4-bit samples in 4-byte words per channel.
constexpr uint16_t kImaBits = 4;
constexpr int kImaHeaderBytesPerChannel = 4;

// MPEG layer 3 (MPEGLAYER3WAVEFORMAT): 12 extra bytes, the rates of MPEG-1,
// MPEG-2 and MPEG 2.5, and 320 kbit/s at most.
constexpr uint16_t kMpegLayer3ExtraBytes = 12;
constexpr uint32_t kMpegLayer3MaxBytesPerSecond = 320000 / 8;
constexpr uint32_t kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

bool HasEveryFormatsFields(const WaveFormatRecord& record) {
  const WaveFormat& f = record.format;
  if (record.bytes < kPcmRecordBytes || f.channels == 0 || f.channels > kMaxChannels ||
      f.samplesPerSec == 0 || f.samplesPerSec > kMaxSamplesPerSecond || f.blockAlign == 0 ||
      f.avgBytesPerSec == 0 || f.avgBytesPerSec > kMaxBytesPerSecond) {
    return false;
  }
  // The codec reads extraSize bytes after the record: they must be in it.
  return record.bytes < kWaveFormatBytes || kWaveFormatBytes + f.extraSize <= record.bytes;
}

bool IsValidPcm(const WaveFormat& f) {
  if (f.bitsPerSample == 0 || f.bitsPerSample > kMaxPcmBits) return false;
  // Samples fill whole bytes (12 bits take two); the rest follows from them.
  const WaveFormat expected =
      MakePcmWaveFormat(f.channels, static_cast<int>(f.samplesPerSec), (f.bitsPerSample + 7) / 8 * 8);
  return f.blockAlign == expected.blockAlign && f.avgBytesPerSec == expected.avgBytesPerSec;
}

bool IsValidImaAdpcm(const WaveFormatRecord& record) {
  const WaveFormat& f = record.format;
  const int wordBytes = 4 * f.channels;
  if (f.channels > 2 || f.bitsPerSample != kImaBits || f.extraSize < 2 ||
      f.blockAlign <= kImaHeaderBytesPerChannel * f.channels || f.blockAlign % wordBytes != 0) {
    return false;
  }
  // The codec sizes its output from the samples per block. Encoders write
  // their bit rate as the average bytes (ffmpeg 16000 whatever the block
  // gives), so those only have to be non-zero and bounded like every
  // format's: the media graph's parser times the data by them.
  const int samplesPerBlock =
      (f.blockAlign - kImaHeaderBytesPerChannel * f.channels) * 8 / wordBytes + 1;
  return record.firstExtraWord == samplesPerBlock;
}

bool IsValidMpegLayer3(const WaveFormat& f) {
  bool mpegRate = false;
  for (const uint32_t rate : kMpegRates) mpegRate = mpegRate || f.samplesPerSec == rate;
  return mpegRate && f.channels <= 2 && f.extraSize >= kMpegLayer3ExtraBytes &&
         f.avgBytesPerSec <= kMpegLayer3MaxBytesPerSecond;
}

}  // namespace

WaveFormat MakePcmWaveFormat(int channels, int samplesPerSec, int bitsPerSample) {
  WaveFormat format = {};
  format.formatTag = kWaveFormatPcm;
  format.channels = static_cast<uint16_t>(channels);
  format.samplesPerSec = static_cast<uint32_t>(samplesPerSec);
  format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
  format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
  format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
  return format;
}

bool IsValidWaveFormat(const WaveFormatRecord& record) {
  if (!HasEveryFormatsFields(record)) return false;
  switch (record.format.formatTag) {
    case kWaveFormatPcm:
      return IsValidPcm(record.format);
    case kWaveFormatImaAdpcm:
      return IsValidImaAdpcm(record);
    case kWaveFormatMpegLayer3:
      return IsValidMpegLayer3(record.format);
    default:
      return true;
  }
}

bool IsValidPcmFormat(const WaveFormat& format) {
  // Extra bytes of a PCM record describe nothing the sound needs.
  return format.formatTag == kWaveFormatPcm &&
         IsValidWaveFormat(WaveFormatRecord{format, 0, kWaveFormatBytes + format.extraSize});
}

WaveFormat MakePrimaryBufferFormat(bool stereo, bool sixteenBit, int maxSecondaryRate) {
  constexpr int kCdRate = 44100;
  return MakePcmWaveFormat(stereo ? 2 : 1, maxSecondaryRate >= kCdRate ? kCdRate : maxSecondaryRate,
                           sixteenBit ? 16 : 8);
}
