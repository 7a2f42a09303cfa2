#include "sound/sound_decoder.h"

#include <limits.h>
#include <string.h>

#include "Ombrel.h"
#include "sound/decoder_kinds.h"
#include "sound/sound_state.h"
#include "system/tracked_memory.h"

namespace {

// Seeks closer than this to the current position are ignored while data
// goes on from there: they cannot be heard, and a compressed stream would
// have to convert to get there.
constexpr int kSeekTolerance = 16;

// An Ogg stream whose first page opens a Vorbis stream: the capture
// pattern, a 27-byte page header with one lacing value, then the Vorbis
// identification header.
constexpr size_t kVorbisIdAt = 28;
constexpr uint8_t kVorbisId[] = {'\x01', 'v', 'o', 'r', 'b', 'i', 's'};

bool IsOggVorbisData(const SourceStream& stream) {
  uint8_t head[kVorbisIdAt + sizeof kVorbisId];
  const bool vorbis = SeekSource(stream, 0, 0) && ReadSourceBytes(stream, head, sizeof head) &&
                      memcmp(head, "OggS", 4) == 0 &&
                      memcmp(head + kVorbisIdAt, kVorbisId, sizeof kVorbisId) == 0;
  SeekSource(stream, 0, 0);
  return vorbis;
}

int OpenWithFallback(SoundDecoder* decoder) {
  const SoundDecoderOpener opener = GetSoundSystemState().fallbackOpener;
  return opener ? opener(decoder) : -1;
}

// Tries the openers in order on a copy of base; the first that takes the
// data wins. wave is the chunk walk's result when the WAV openers read the
// file, else null.
int OpenFirstTaker(const SoundDecoder& base, const WaveFile* wave, SoundDecoder* decoder) {
  const int mask = GetSoundSystemState().decoderDisableMask;
  auto opens = [&](int maskBit, auto open) {
    if (mask & maskBit) return false;
    *decoder = base;
    SeekSource(base.stream, 0, 0);
    return open() == 0;
  };
  if (wave && opens(kDecoderMaskWavPcm, [&] { return OpenWavPcmDecoder(decoder, *wave); })) return 0;
  if (wave && opens(kDecoderMaskAcmWav, [&] { return OpenAcmWavDecoder(decoder, *wave); })) return 0;
  if (opens(kDecoderMaskOgg, [&] { return OpenOggDecoder(decoder); })) return 0;
  if (opens(kDecoderMaskMp3, [&] { return OpenMp3Decoder(decoder); })) return 0;
  // Vorbis data that the Vorbis opener tried and refused goes to no
  // fallback: under Wine the media graph's parser can wait for ever on one
  // cut in its headers, and the graph thread that the bounded conversion
  // then leaves behind stays for the life of the process (and brought Wine
  // down at the process's exit). With that opener switched off, the graph
  // decodes Vorbis like anything else.
  if (!(mask & kDecoderMaskOgg) && IsOggVorbisData(base.stream)) return -1;
  if (opens(kDecoderMaskFallback, [&] { return OpenWithFallback(decoder); })) return 0;
  return -1;
}

void FreeKindState(SoundDecoder* decoder) {
  switch (decoder->kind) {
    case kDecoderAcm:
      CloseAcmDecoderState(decoder);
      break;
    case kDecoderOgg:
      CloseOggDecoderState(decoder);
      break;
    case kDecoderMemoryPcm:
      FreeTrackedMemory(decoder->memory.pcm);
      decoder->memory = MemoryPcmState{};
      break;
    default:
      break;
  }
}

int DecodeMemoryPcmBlock(SoundDecoder* decoder) {
  MemoryPcmState& memory = decoder->memory;
  const int left = memory.pcmBytes - memory.readPosition;
  if (left <= 0) return -1;
  const int take = left < decoder->blockBytes ? left : decoder->blockBytes;
  memcpy(decoder->block, memory.pcm + memory.readPosition, static_cast<size_t>(take));
  memory.readPosition += take;
  decoder->blockLeft = take;
  return 0;
}

int DecodeNextBlock(SoundDecoder* decoder) {
  switch (decoder->kind) {
    case kDecoderWavPcm:
      return DecodeWavPcmBlock(decoder);
    case kDecoderAcm:
      return DecodeAcmBlock(decoder);
    case kDecoderOgg:
      return DecodeOggBlock(decoder);
    default:
      return DecodeMemoryPcmBlock(decoder);
  }
}

void LogRefusedFormat(const WaveFormat& f) {
  AppendLogFormat(
      "音声データのフォーマットが不正です：タグ %d チャンネル数 %d 周波数 %u ビット数 %d "
      "ブロックサイズ %d 平均バイト数 %u",
      f.formatTag, f.channels, static_cast<unsigned>(f.samplesPerSec), f.bitsPerSample,
      f.blockAlign, static_cast<unsigned>(f.avgBytesPerSec));
}

}  // namespace

int SetSoundDecoderFallbackOpener(SoundDecoderOpener opener) {
  GetSoundSystemState().fallbackOpener = opener;
  return 0;
}

int OpenSoundDecoder(const SourceStream* stream, SoundDecoder* decoder) {
  SoundDecoder base = {};
  base.useOldVorbisFile = GetSoundSystemState().movieAudio;
  base.stream = *stream;
  base.loopStartBytes = 0;
  // A RIFF/WAVE file's format is tested once, wherever its chunk stands and
  // whichever opener or the media graph would read it: a record the test
  // refuses reaches no codec.
  WaveFile wave;
  const bool isWave = ReadWaveFile(base.stream, &wave) == 0;
  if (isWave && !IsValidWaveFormat(wave.format)) {
    LogRefusedFormat(wave.format.format);
    *decoder = SoundDecoder{};
    return -1;
  }
  if (OpenFirstTaker(base, isWave && wave.openersRead ? &wave : nullptr, decoder) != 0) {
    *decoder = SoundDecoder{};
    return -1;
  }
  // What any opener hands out goes to buffers and sums as it is.
  if (!IsValidPcmFormat(decoder->outFormat)) {
    LogRefusedFormat(decoder->outFormat);
    FreeKindState(decoder);
    *decoder = SoundDecoder{};
    return -1;
  }
  decoder->block = static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(decoder->blockBytes)));
  if (!decoder->block) {
    FreeKindState(decoder);
    *decoder = SoundDecoder{};
    return -1;
  }
  decoder->blockLeft = 0;
  decoder->blockReadOffset = 0;
  decoder->outPos = 0;
  decoder->valid = 1;
  return 0;
}

int ReadSoundDecoder(SoundDecoder* decoder, void* buffer, int n) {
  if (!decoder->valid) return -1;
  if (decoder->endOfData || n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int copied = 0;
  while (copied < n) {
    if (decoder->blockLeft == 0) {
      decoder->blockReadOffset = 0;
      if (DecodeNextBlock(decoder) != 0) {
        decoder->endOfData = 1;
        break;
      }
    }
    const int take = decoder->blockLeft < n - copied ? decoder->blockLeft : n - copied;
    memcpy(out + copied, decoder->block + decoder->blockReadOffset, static_cast<size_t>(take));
    decoder->blockReadOffset += take;
    decoder->blockLeft -= take;
    decoder->outPos += take;
    copied += take;
  }
  return copied;
}

int SeekSoundDecoder(SoundDecoder* decoder, int sample) {
  if (!decoder->valid) return -1;
  if (sample < 0) sample = 0;
  const int64_t wide = static_cast<int64_t>(sample) * decoder->outFormat.blockAlign;
  const int target = wide > INT_MAX ? INT_MAX : static_cast<int>(wide);
  const int distance = target - decoder->outPos;
  // A decoder at the end of its data hands out nothing more where it stands:
  // a loop shorter than the tolerance goes back from there.
  if (!decoder->endOfData && distance > -kSeekTolerance && distance < kSeekTolerance) return 0;
  decoder->endOfData = 0;
  switch (decoder->kind) {
    case kDecoderWavPcm:
      SeekSource(decoder->stream, decoder->dataOffset + target, 0);
      decoder->outPos = target;
      decoder->blockLeft = decoder->blockReadOffset = 0;
      break;
    case kDecoderAcm:
      SeekAcmDecoder(decoder, target);
      break;
    case kDecoderOgg:
      SeekOggDecoder(decoder, sample);
      break;
    default:
      decoder->memory.readPosition = decoder->outPos = target;
      decoder->blockLeft = decoder->blockReadOffset = 0;
      break;
  }
  return 0;
}

int CloseSoundDecoder(SoundDecoder* decoder) {
  if (!decoder->valid) return -1;
  FreeTrackedMemory(decoder->block);
  FreeKindState(decoder);
  *decoder = SoundDecoder{};
  return 0;
}

int GetSoundDecoderFormat(const SoundDecoder* decoder, WaveFormat* out) {
  *out = decoder->outFormat;
  return 0;
}

int GetSoundDecoderTotalBytes(SoundDecoder* decoder) {
  switch (decoder->kind) {
    case kDecoderAcm:
      return GetAcmTotalBytes(decoder);
    case kDecoderMemoryPcm:
      return decoder->memory.pcmBytes;
    default:
      return decoder->dataBytes;
  }
}

int DecodeSoundToMemory(SoundDecoder* decoder, WaveFormat* format, void** block, int* size) {
  if (!decoder->valid) return -1;
  SeekSoundDecoder(decoder, 0);
  const int total = GetSoundDecoderTotalBytes(decoder);
  if (total <= 0) return -1;
  auto* pcm = static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(total)));
  if (!pcm) return -1;
  int got = 0;
  if (decoder->kind == kDecoderWavPcm) {
    if (SeekSource(decoder->stream, decoder->dataOffset, 0)) {
      got = decoder->stream.read(pcm, 1, static_cast<size_t>(total), decoder->stream.data);
    }
  } else {
    got = ReadSoundDecoder(decoder, pcm, total);
  }
  if (got <= 0) {
    FreeTrackedMemory(pcm);
    return -1;
  }
  *format = decoder->outFormat;
  *block = pcm;
  *size = got;
  return 0;
}
