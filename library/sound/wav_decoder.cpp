// RIFF/WAVE files holding PCM, read block by block straight from the stream.
#include <string.h>

#include "sound/decoder_kinds.h"

namespace {

// A chunk header is a 4-byte id followed by a little-endian 32-bit body size.
constexpr int kChunkHeaderBytes = 8;
constexpr int kPcmFormatBytes = 16;

uint32_t ReadLe32(const uint8_t* bytes) {
  // The top byte is widened to unsigned before the shift, so a value of 0x80 or more moved into
  // bit 31 does not overflow int.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

struct ChunkHeader {
  char id[4];
  uint32_t size;
};

bool ReadChunkHeader(const SourceStream& stream, int64_t position, int64_t streamBytes,
                     ChunkHeader* out) {
  uint8_t bytes[kChunkHeaderBytes];
  // Returns false when the 8 header bytes would run past the stream's end, which is how the chunk
  // walk stops.
  if (position + kChunkHeaderBytes > streamBytes) return false;
  if (!SeekSource(stream, static_cast<int>(position), 0) ||
      !ReadSourceBytes(stream, bytes, sizeof bytes)) {
    return false;
  }
  memcpy(out->id, bytes, 4);
  out->size = ReadLe32(bytes + 4);
  return true;
}

bool IsChunk(const ChunkHeader& header, const char* id) { return memcmp(header.id, id, 4) == 0; }

// Chunks are padded to an even size.
int64_t NextChunk(int64_t position, uint32_t size) {
  // For example, a chunk at 12 with size 17 gives 12 + 8 + 17 + 1 = 38.
  return position + kChunkHeaderBytes + size + (size & 1);
}

// The four size bytes between the tag and "WAVE" are not checked.
bool IsWaveHeader(const uint8_t* head) {
  return (memcmp(head, "RIFF", 4) == 0 || memcmp(head, "RF64", 4) == 0) &&
         memcmp(head + 8, "WAVE", 4) == 0;
}

// The format chunk's record (at most 18 bytes, zero-filled), its first extra
// word and its length; a 16-byte PCM record completed when asked.
int ReadWaveFormatRecord(const SourceStream& stream, int offset, int bytes, bool complete,
                         WaveFormatRecord* out) {
  WaveFormatRecord record = {};
  record.bytes = bytes;
  WaveFormat& format = record.format;
  // At most the 18-byte record is read. The zero-filled start leaves extraSize at 0 for a 16-byte
  // record.
  const int head = bytes < static_cast<int>(sizeof format) ? bytes : static_cast<int>(sizeof format);
  if (!SeekSource(stream, offset, 0) ||
      !ReadSourceBytes(stream, &format, static_cast<size_t>(head))) {
    return -1;
  }
  uint8_t word[2];
  // The extra word is read straight after the 18 bytes, and only when the record holds at least
  // 20.
  if (bytes >= static_cast<int>(sizeof format + sizeof word)) {
    if (!ReadSourceBytes(stream, word, sizeof word)) return -1;
    record.firstExtraWord = static_cast<uint16_t>(word[0] | word[1] << 8);
  }
  // The stated bits per sample is replaced by what the block align gives. For example, a
  // blockAlign of 4 with 2 channels gives 4 / 2 * 8 = 16.
  if (complete && bytes == kPcmFormatBytes && format.formatTag == kWaveFormatPcm) {
    format.bitsPerSample =
        format.channels ? static_cast<uint16_t>(format.blockAlign / format.channels * 8) : 0;
  }
  *out = record;
  return 0;
}

}  // namespace

int ReadWaveFile(const SourceStream& stream, WaveFile* out) {
  int streamBytes = 0;
  uint8_t head[12];
  if (!SeekSource(stream, 0, 0) || !CountSourceBytesLeft(stream, &streamBytes) ||
      !ReadSourceBytes(stream, head, sizeof head) || !IsWaveHeader(head)) {
    return -1;
  }
  WaveFile wave = {};
  wave.formatOffset = -1;
  wave.dataOffset = -1;
  bool formatLeads = false;
  bool bextFirst = false;
  int64_t position = sizeof head;
  ChunkHeader header;
  // The walk ends once both chunks are found or no further header fits. A second "fmt " or "data"
  // is ignored.
  for (int index = 0; (wave.formatOffset < 0 || wave.dataOffset < 0) &&
                      ReadChunkHeader(stream, position, streamBytes, &header);
       ++index) {
    const int64_t body = position + kChunkHeaderBytes;
    if (IsChunk(header, "fmt ") && wave.formatOffset < 0) {
      // A format record shorter than the PCM record, or one that runs past the file's end, refuses
      // the whole file.
      if (header.size < kPcmFormatBytes || body + header.size > streamBytes) return -1;
      wave.formatOffset = static_cast<int>(body);
      wave.formatBytes = static_cast<int>(header.size);
      // The format chunk leads when it is the first chunk, or the second one after a leading
      // "bext".
      formatLeads = index == 0 || (index == 1 && bextFirst);
    } else if (IsChunk(header, "data") && wave.dataOffset < 0) {
      // A data chunk that runs past the end of the file (a cut file, or one
      // written as a stream, whose data size stays 0xFFFFFFFF) holds the
      // bytes that are there.
      const int64_t present = streamBytes - body;
      wave.dataOffset = static_cast<int>(body);
      wave.dataBytes = static_cast<int>(header.size < present ? header.size : present);
    }
    // Only the first chunk sets bextFirst, and it is read at index 1.
    if (index == 0) bextFirst = IsChunk(header, "bext");
    position = NextChunk(position, header.size);
  }
  // A missing data chunk is not refused here; dataOffset stays -1.
  if (wave.formatOffset < 0) return -1;
  // The 16-byte record is completed only for a plain RIFF whose format chunk leads and comes
  // before the data.
  wave.openersRead =
      memcmp(head, "RIFF", 4) == 0 && formatLeads && wave.dataOffset > wave.formatOffset;
  if (ReadWaveFormatRecord(stream, wave.formatOffset, wave.formatBytes, wave.openersRead,
                           &wave.format) != 0) {
    return -1;
  }
  *out = wave;
  return 0;
}

int OpenWavPcmDecoder(SoundDecoder* decoder, const WaveFile& wave) {
  const WaveFormat& format = wave.format.format;
  // Only PCM is opened. The stream is left at the first data byte, from which DecodeWavPcmBlock
  // measures its position.
  if (format.formatTag != kWaveFormatPcm || !SeekSource(decoder->stream, wave.dataOffset, 0)) {
    return -1;
  }
  decoder->outFormat = format;
  decoder->formatChunkOffset = wave.formatOffset;
  decoder->formatChunkBytes = wave.formatBytes;
  decoder->dataOffset = wave.dataOffset;
  // Whole sample frames only: a cut file's last partial frame is not sound.
  decoder->dataBytes = wave.dataBytes - wave.dataBytes % format.blockAlign;
  // Each block holds at most one second of sound.
  decoder->blockBytes = static_cast<int>(format.avgBytesPerSec);
  decoder->kind = kDecoderWavPcm;
  return 0;
}

int DecodeWavPcmBlock(SoundDecoder* decoder) {
  // The position comes from the stream itself, so any read or seek on the stream elsewhere moves
  // it. A position before the data or at its end returns -1.
  const int position = decoder->stream.tell(decoder->stream.data) - decoder->dataOffset;
  const int left = decoder->dataBytes - position;
  if (position < 0 || left <= 0) return -1;
  // For example, 1000 bytes left against a 176400-byte block reads 1000.
  const int want = left < decoder->blockBytes ? left : decoder->blockBytes;
  const int got =
      decoder->stream.read(decoder->block, 1, static_cast<size_t>(want), decoder->stream.data);
  if (got <= 0) return -1;
  decoder->blockLeft = got > want ? want : got;
  return 0;
}
