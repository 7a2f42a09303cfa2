/*
 * Carries out the SoundOutputBuffer operations. Every call checks valid, then dispatches on
 * whether dsBuffer is null: a device buffer goes to the device functions, and a plain-memory
 * buffer changes its own fields. For memory buffers these functions only record state; nothing
 * here mixes samples or advances positionSamples. Pan and volume are kept as factors over 256 and
 * converted to and from the device-style values the callers pass. Create and release overwrite the
 * whole struct, so valid is what keeps a buffer from being made twice or released twice.
 */
#include "sound/output_buffer.h"

#include <math.h>
#include <string.h>

#include "sound/sound_state.h"
#include "system/tracked_memory.h"

namespace {

constexpr int kFactorFull = 256;
constexpr int kSilentVolume = -10000;

bool IsSoftware(const SoundOutputBuffer* buffer) { return buffer->dsBuffer == nullptr; }

// Treating 0 as 1 keeps the byte and sample conversions from dividing by zero.
int SoftwareBlockAlign(const SoundOutputBuffer* buffer) {
  return buffer->format.blockAlign ? buffer->format.blockAlign : 1;
}

int SoftwareBytes(const SoundOutputBuffer* buffer) {
  return buffer->lengthSamples * SoftwareBlockAlign(buffer);
}

// The length is counted in whole samples: 1000 bytes at blockAlign 4 give 250. Volume starts at
// 255, which GetOutputBufferVolume reports as -2.
int MakeSoftwareBuffer(SoundOutputBuffer* buffer, int bytes, const WaveFormat* format) {
  if (bytes <= 0 || !format || format->blockAlign == 0) return -1;
  auto* samples = static_cast<uint8_t*>(TRACKED_ALLOC_ZEROED(static_cast<size_t>(bytes)));
  if (!samples) return -1;
  *buffer = SoundOutputBuffer{};
  buffer->samples = samples;
  buffer->volumeFactor = 255;
  buffer->frequencyHz = -1;
  buffer->format = *format;
  buffer->lengthSamples = bytes / format->blockAlign;
  buffer->valid = 1;
  return 0;
}

}  // namespace

int CreateOutputBuffer(SoundOutputBuffer* buffer, uint32_t flags, int bytes,
                       const WaveFormat* format) {
  // A buffer must be released before it is made again, so nothing it holds is overwritten.
  if (buffer->valid) return -1;
  const SoundSystemState& state = GetSoundSystemState();
  // The switch is read only here, so a buffer keeps its kind for life.
  if (state.softwareMixing) return MakeSoftwareBuffer(buffer, bytes, format);
  // For example, kMemoryBufferFlags 0x80E2 becomes 0x80E8.
  if (state.softwareLocation) flags = (flags & ~kStaticFlag) | kLocateInSoftwareFlag;
  IDirectSoundBuffer* device = nullptr;
  // On failure the buffer is left as it was, still not valid.
  if (CreateDeviceBuffer(&device, flags, bytes, format) != 0) return -1;
  *buffer = SoundOutputBuffer{};
  buffer->dsBuffer = device;
  buffer->valid = 1;
  return 0;
}

int DuplicateOutputBuffer(SoundOutputBuffer* buffer, const SoundOutputBuffer* source) {
  if (buffer->valid || !source->valid) return -1;
  // A memory duplicate gets new zeroed memory of the same size and format, with default pan,
  // volume and frequency.
  if (IsSoftware(source)) return MakeSoftwareBuffer(buffer, SoftwareBytes(source), &source->format);
  IDirectSoundBuffer* device = nullptr;
  if (DuplicateDeviceBuffer(&device, source->dsBuffer) != 0) return -1;
  *buffer = SoundOutputBuffer{};
  buffer->dsBuffer = device;
  buffer->valid = 1;
  return 0;
}

int ReleaseOutputBuffer(SoundOutputBuffer* buffer) {
  if (!buffer->valid) return -1;
  if (IsSoftware(buffer)) {
    FreeTrackedMemory(buffer->samples);
  } else {
    ReleaseDeviceBuffer(buffer->dsBuffer);
  }
  *buffer = SoundOutputBuffer{};
  return 0;
}

int PlayOutputBuffer(SoundOutputBuffer* buffer, int loop) {
  if (!buffer->valid) return -1;
  if (!IsSoftware(buffer)) return PlayDeviceBuffer(buffer->dsBuffer, loop);
  // Only the flags change; playback of memory buffers is left to whatever reads them.
  buffer->playing = 1;
  buffer->looping = loop != 0;
  return 0;
}

int StopOutputBuffer(SoundOutputBuffer* buffer) {
  if (!buffer->valid) return -1;
  if (IsSoftware(buffer)) {
    buffer->playing = 0;
  } else {
    StopDeviceBuffer(buffer->dsBuffer);
  }
  return 0;
}

int GetOutputBufferStatus(SoundOutputBuffer* buffer, uint32_t* status) {
  if (!buffer->valid) return -1;
  if (!IsSoftware(buffer)) return GetDeviceBufferStatus(buffer->dsBuffer, status);
  *status = buffer->playing ? kBufferStatusPlaying : 0;
  return 0;
}

int IsOutputBufferPlaying(SoundOutputBuffer* buffer) {
  uint32_t status = 0;
  // Any failure to read the status becomes -1.
  if (GetOutputBufferStatus(buffer, &status) != 0) return -1;
  return (status & kBufferStatusPlaying) ? 1 : 0;
}

int LockOutputBuffer(int offset, SoundOutputBuffer* buffer, int size, void** first, int* firstBytes,
                     void** second, int* secondBytes) {
  if (!buffer->valid) return -1;
  if (!IsSoftware(buffer)) {
    return LockDeviceBuffer(buffer->dsBuffer, offset, size, first, firstBytes, second, secondBytes);
  }
  const int total = SoftwareBytes(buffer);
  // size may equal the whole buffer; an offset must lie inside it.
  if (offset < 0 || offset >= total || size < 0 || size > total) return -1;
  // For example, with 1000 bytes, offset 800 and size 500, the first part is 200 bytes at 800, and
  // the second is 300 bytes from the start.
  const int head = total - offset < size ? total - offset : size;
  *first = buffer->samples + offset;
  *firstBytes = head;
  *second = size > head ? buffer->samples : nullptr;
  *secondBytes = size - head;
  return 0;
}

int UnlockOutputBuffer(SoundOutputBuffer* buffer, void* first, int firstBytes, void* second,
                       int secondBytes) {
  if (!buffer->valid) return -1;
  if (IsSoftware(buffer)) return 0;
  return UnlockDeviceBuffer(buffer->dsBuffer, first, firstBytes, second, secondBytes);
}

int SetOutputBufferFrequency(SoundOutputBuffer* buffer, int hz) {
  if (!buffer->valid) return -1;
  if (IsSoftware(buffer)) {
    // 0 selects the data's own rate, which GetOutputBufferFrequency then reports from the format.
    buffer->frequencyHz = hz == 0 ? -1 : hz;
  } else {
    SetDeviceBufferFrequency(buffer->dsBuffer, hz);
  }
  return 0;
}

int GetOutputBufferFrequency(SoundOutputBuffer* buffer, int* hz) {
  if (!buffer->valid) return -1;
  if (!IsSoftware(buffer)) return GetDeviceBufferFrequency(buffer->dsBuffer, hz);
  *hz = buffer->frequencyHz == -1 ? static_cast<int>(buffer->format.samplesPerSec)
                                  : buffer->frequencyHz;
  return 0;
}

bool OutputBufferTakesFrequency(const SoundOutputBuffer* buffer, int hz) {
  if (!buffer->valid) return false;
  if (hz == 0 || IsSoftware(buffer)) return true;
  int lowest = 0, highest = 0;
  // A device whose range cannot be read could refuse any rate but its own.
  if (GetDeviceFrequencyRange(&lowest, &highest) != 0) return false;
  return hz >= lowest && hz <= highest;
}

int SetOutputBufferPan(SoundOutputBuffer* buffer, int pan) {
  if (!buffer->valid) return -1;
  if (IsSoftware(buffer)) {
    // For example, -10000 becomes -256 and 2500 becomes 64. Truncation loses small values: 100
    // becomes 1, which reads back as 39.
    buffer->panFactor = pan * kFactorFull / 10000;
  } else {
    SetDeviceBufferPan(buffer->dsBuffer, pan);
  }
  return 0;
}

int GetOutputBufferPan(SoundOutputBuffer* buffer, int* pan) {
  if (!buffer->valid) return -1;
  // Memory buffers convert back: a factor of 64 reads 64 * 10000 / 256 = 2500.
  if (!IsSoftware(buffer)) return GetDeviceBufferPan(buffer->dsBuffer, pan);
  *pan = buffer->panFactor * 10000 / kFactorFull;
  return 0;
}

int SetOutputBufferVolume(SoundOutputBuffer* buffer, int volume) {
  if (!buffer->valid) return -1;
  if (!IsSoftware(buffer)) {
    SetDeviceBufferVolume(buffer->dsBuffer, volume);
  } else if (volume <= kSilentVolume) {
    buffer->volumeFactor = 0;
  } else if (volume >= 0) {
    buffer->volumeFactor = kFactorFull;
  } else {
    // For example, -301 gives 256 * 0.50003, which is 128. Dividing by just under 1 lifts a result
    // computed a hair low, so it still truncates to the intended integer. Below about -2408 the
    // factor is 0.
    buffer->volumeFactor =
        static_cast<int>(kFactorFull * pow(10.0, volume / 1000.0) / 0.9999999999);
  }
  return 0;
}

int GetOutputBufferVolume(SoundOutputBuffer* buffer, int* volume) {
  if (!buffer->valid) return -1;
  // Memory buffers convert back: a factor of 25 reads lround(1000 * log10(25 / 256)) = -1010.
  if (!IsSoftware(buffer)) {
    GetDeviceBufferVolume(buffer->dsBuffer, volume);
  } else if (buffer->volumeFactor <= 0) {
    *volume = kSilentVolume;
  } else {
    *volume = static_cast<int>(lround(1000.0 * log10(buffer->volumeFactor / 256.0)));
  }
  return 0;
}

int SetOutputBufferPosition(SoundOutputBuffer* buffer, int byteOffset) {
  if (!buffer->valid) return -1;
  if (IsSoftware(buffer)) {
    // Bytes become whole samples: 1001 at blockAlign 4 gives 250, and GetOutputBufferPlayCursor
    // then reports 1000.
    buffer->positionSamples = byteOffset / SoftwareBlockAlign(buffer);
  } else {
    SetDeviceBufferPosition(buffer->dsBuffer, byteOffset);
  }
  return 0;
}

int GetOutputBufferPlayCursor(SoundOutputBuffer* buffer, int* cursor) {
  if (!buffer->valid) return -1;
  if (!IsSoftware(buffer)) return GetDeviceBufferPlayCursor(buffer->dsBuffer, cursor);
  *cursor = buffer->positionSamples * SoftwareBlockAlign(buffer);
  return 0;
}
