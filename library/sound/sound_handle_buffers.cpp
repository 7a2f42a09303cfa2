/*
 * Builds the DirectSound output buffers of a sound record. A memory sound gets up to the limit of
 * buffers: buffer 0 is created, or duplicated from a shared record's first buffer, and the rest
 * duplicate a source. A stream sound gets one ring of about a second, which is reused if already
 * made. The record's count and kind are set only on success, and a stream record is then linked.
 */
#include "sound/sound_handle_buffers.h"

#include "Ombrel.h"
#include "sound/sound_handles.h"
#include "sound/stream_sound.h"

int StreamRingBytes(const WaveFormat& format) {
  // Example: an avgBytesPerSec of 1000 with a blockAlign of 3 rounds up to 1002.
  return RoundUpToBlock(static_cast<int>(format.avgBytesPerSec), format.blockAlign);
}

int CreateStreamRing(SoundOutputBuffer* ring, const WaveFormat& format) {
  if (CreateOutputBuffer(ring, kStreamBufferFlags, StreamRingBytes(format), &format) != 0) {
    AppendLog("ストリーム風サウンドバッファの作成に失敗しました");
    return -1;
  }
  return 0;
}

int CreateSoundHandleBuffers(int sharedHandle, const WaveFormat* format, int bytes, int kind,
                             int count, int handle) {
  SoundRecord* record = GetSoundRecord(handle);
  if (!record) return -1;
  SoundRecord* shared = nullptr;
  if (sharedHandle != -1) {
    shared = GetSoundRecord(sharedHandle);
    // Sharing is allowed only for memory sounds. The shared record's format and PCM size override
    // the arguments.
    if (!shared || kind != kSoundKindMemory) return -1;
    format = &shared->format;
    bytes = shared->pcmBytes;
  }
  if (kind == kSoundKindMemory) {
    if (count > kSoundBufferLimit) count = kSoundBufferLimit;
    int made = 0;
    for (int c = 0; c < count; ++c) {
      SoundOutputBuffer& buffer = record->buffers[c];
      // A shared sound whose first buffer is gone gives its format and size
      // only: buffer 0 is made fresh and the rest duplicate it.
      const bool fromShared = shared && shared->buffers[0].valid;
      // Copies take the shared first buffer when it exists, otherwise this record's buffer 0.
      const SoundOutputBuffer* source = fromShared ? &shared->buffers[0]
                                        : c > 0    ? &record->buffers[0]
                                                   : nullptr;
      if (source && DuplicateOutputBuffer(&buffer, source) == 0) {
        ++made;
        continue;
      }
      // Only buffer 0 may fall back to creation; a later failed duplicate stops the row with what
      // was made.
      if (c > 0) break;
      // The retry flags are tried when the first set is refused.
      if (CreateOutputBuffer(&buffer, kMemoryBufferFlags, bytes, format) != 0 &&
          CreateOutputBuffer(&buffer, kMemoryBufferRetryFlags, bytes, format) != 0) {
        AppendLog("DirectSoundBuffer の作成に失敗しました\n");
        return -1;
      }
      ++made;
    }
    record->bufferCount = made;
  } else {
    if (!record->buffers[0].valid && CreateStreamRing(&record->buffers[0], *format) != 0) return -1;
    record->bufferCount = 1;
  }
  record->kind = kind;
  if (kind == kSoundKindStream) LinkStreamRecord(handle, record);
  return 0;
}
