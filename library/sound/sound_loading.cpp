#include "sound/sound_loading.h"

#include <limits.h>
#include <string.h>

#include "Ombrel.h"
#include "sound/output_buffer.h"
#include "sound/sound_handle_buffers.h"
#include "sound/sound_handles.h"
#include "sound/sound_state.h"
#include "sound/stream_sound.h"
#include "system/tracked_memory.h"

namespace {

constexpr int kWaveHeaderBytes = 28;

void PutLe32(uint8_t* out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

// Reads size bytes from the stream's start into a new block.
int ReadWholeStream(const SourceStream& stream, int size, void** block) {
  auto* data = static_cast<uint8_t*>(TRACKED_ALLOC(size > 0 ? static_cast<size_t>(size) : 1));
  if (!data) return -1;
  if (!SeekSource(stream, 0, 0) || !ReadSourceBytes(stream, data, static_cast<size_t>(size))) {
    FreeTrackedMemory(data);
    return -2;
  }
  *block = data;
  return 0;
}

int StreamSize(const SourceStream& stream, int* size) {
  if (!SeekSource(stream, 0, 0)) return -1;
  return CountSourceBytesLeft(stream, size) ? 0 : -1;
}

// A stream sound of the given create type from a memory image; opened
// without the sound lock, installed and primed under it.
int AddImageStream(int handle, const void* image, int size, int createType, int sharedHandle) {
  if (AddStreamSoundMemory(image, size, 0, handle, createType, sharedHandle) != 0) return -1;
  PrimeStreamSound(handle);
  return handle;
}

// Copies the PCM into every buffer of a new memory sound.
int FillMemoryBuffers(SoundRecord* record) {
  for (int i = 0; i < record->bufferCount; ++i) {
    SoundOutputBuffer* buffer = &record->buffers[i];
    void* first = nullptr;
    void* second = nullptr;
    int firstBytes = 0;
    int secondBytes = 0;
    if (LockOutputBuffer(0, buffer, record->pcmBytes, &first, &firstBytes, &second, &secondBytes) !=
        0) {
      AppendLog("サウンドデータの転送に失敗しました_1");
      return -1;
    }
    const int head = firstBytes < record->pcmBytes ? firstBytes : record->pcmBytes;
    memcpy(first, record->pcm, static_cast<size_t>(head));
    const int rest = record->pcmBytes - head < secondBytes ? record->pcmBytes - head : secondBytes;
    if (second && rest > 0) memcpy(second, record->pcm + head, static_cast<size_t>(rest));
    if (UnlockOutputBuffer(buffer, first, firstBytes, second, secondBytes) != 0) {
      AppendLog("サウンドデータの転送に失敗しました_2");
      return -1;
    }
  }
  return 0;
}

// The whole PCM of a sound file image.
struct DecodedSound {
  WaveFormat format;
  void* pcm;
  int pcmBytes;
};

int DecodeWholeImage(const void* image, int size, DecodedSound* out) {
  MemoryStream* memory = OpenMemoryStream(image, size);
  if (!memory) {
    AppendLog("音声ファイルのＰＣＭへの変換に失敗しました");
    return -1;
  }
  const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
  SoundDecoder decoder = {};
  if (OpenSoundDecoder(&stream, &decoder) != 0) {
    CloseMemoryStream(memory);
    AppendLog("音声ファイルのＰＣＭへの変換に失敗しました");
    return -1;
  }
  const int decoded = DecodeSoundToMemory(&decoder, &out->format, &out->pcm, &out->pcmBytes);
  CloseSoundDecoder(&decoder);
  CloseMemoryStream(memory);
  if (decoded != 0) {
    AppendLog("音声ファイルを格納するメモリ領域の確保に失敗しました");
    return -1;
  }
  return 0;
}

// Makes the handle's record a memory sound of the decoded PCM, which it takes
// over; 1 when the sound is too long for memory or its buffers cannot be
// made, so it is to be streamed instead. Under the sound lock.
int InstallMemorySound(int handle, const DecodedSound& sound, int count) {
  const WaveFormat& format = sound.format;
  // The handle was deleted (and its slot maybe taken again) while decoding.
  SoundRecord* record = GetSoundRecord(handle);
  if (!record) {
    FreeTrackedMemory(sound.pcm);
    return -1;
  }
  if (static_cast<unsigned>(sound.pcmBytes) / format.avgBytesPerSec > kLongestMemorySoundSeconds ||
      CreateSoundHandleBuffers(-1, &format, sound.pcmBytes, kSoundKindMemory, count, handle) != 0) {
    FreeTrackedMemory(sound.pcm);
    return 1;
  }
  record->frequency = static_cast<int>(format.samplesPerSec);
  record->pcmRefCount = static_cast<int*>(TRACKED_ALLOC(sizeof(int)));
  if (!record->pcmRefCount) {
    FreeTrackedMemory(sound.pcm);
    AppendLog("サウンドデータの参照数を保存するメモリ領域の確保に失敗しました");
    return -1;
  }
  *record->pcmRefCount = 1;
  record->format = format;
  record->pcmBytes = sound.pcmBytes;
  record->pcm = static_cast<uint8_t*>(sound.pcm);
  return FillMemoryBuffers(record);
}

int ConversionFailed() {
  AppendLog("ストリームサウンドハンドルの作成に失敗しました\n");
  return -1;
}

int DeleteUnderLock(int handle) {
  SoundLockHolder lock;
  DeleteSoundHandle(handle, 0);
  return -1;
}

}  // namespace

int LoadFileToMemory(const char* path, void** block, int* size) {
  const StreamHandle file = OpenStream(path, 0, 1, 0);
  if (!file) {
    AppendLogFormat("右記のファイルのオープンに失敗しました：%s", path);
    return -1;
  }
  const SourceStream stream = MakeSourceStream(GetFileStreamOps(), reinterpret_cast<void*>(file));
  int bytes = 0;
  int result = StreamSize(stream, &bytes) == 0 ? ReadWholeStream(stream, bytes, block) : -2;
  CloseStream(file);
  if (result == -1) {
    AppendLogFormat("右記のファイルのロードに必要なメモリの確保に失敗しました：%s", path);
    return -1;
  }
  if (result != 0) return -1;
  *size = bytes;
  return 0;
}

int LoadStreamToMemory(const SourceStream* stream, void** block, int* size) {
  int bytes = 0;
  if (StreamSize(*stream, &bytes) != 0) return -1;
  const int result = ReadWholeStream(*stream, bytes, block);
  if (result == -1) {
    AppendLog("ストリームの読み込みに必要なメモリの確保に失敗しました");
    return -1;
  }
  if (result != 0) return -1;
  *size = bytes;
  return 0;
}

int BuildWaveFileImage(void** image, int* imageBytes, const void* format, int formatBytes,
                       const void* pcm, int pcmBytes) {
  if (formatBytes < 0 || pcmBytes < 0 ||
      int64_t{kWaveHeaderBytes} + formatBytes + pcmBytes > INT_MAX) {
    return -1;
  }
  const int total = kWaveHeaderBytes + formatBytes + pcmBytes;
  auto* out = static_cast<uint8_t*>(TRACKED_ALLOC(static_cast<size_t>(total)));
  if (!out) {
    AppendLog("仮WAVEファイルイメージ用のメモリ確保に失敗しました\n");
    return -1;
  }
  memcpy(out, "RIFF", 4);
  PutLe32(out + 4, static_cast<uint32_t>(total - 8));
  memcpy(out + 8, "WAVEfmt ", 8);
  PutLe32(out + 16, static_cast<uint32_t>(formatBytes));
  memcpy(out + 20, format, static_cast<size_t>(formatBytes));
  memcpy(out + 20 + formatBytes, "data", 4);
  PutLe32(out + 24 + formatBytes, static_cast<uint32_t>(pcmBytes));
  if (pcmBytes > 0) memcpy(out + 28 + formatBytes, pcm, static_cast<size_t>(pcmBytes));
  *image = out;
  *imageBytes = total;
  return 0;
}

// Every load below holds the sound lock only to add the handle and to install
// what it made; reading, decoding and opening decoders (which may run the
// media graph's conversion of the whole file and the message pass) happen
// without it, so that the sound thread goes on refilling the streams that
// play meanwhile.
int CreateSoundHandleFromMemory(const void* image, int size, int bufferCount, int sharedHandle) {
  if (!IsSoundSystemStarted() || bufferCount > kSoundBufferLimit || !image || size <= 0) return -1;
  if (bufferCount < 1) bufferCount = 1;
  int handle = -1;
  int createType = kSoundCreateMemory;
  {
    SoundLockHolder lock;
    handle = AddSoundData(-1);
    if (handle == -1) return -1;
    createType = GetSoundSystemState().createType;
  }
  if (createType != kSoundCreateMemory) {
    if (AddImageStream(handle, image, size, createType, sharedHandle) == -1) {
      return DeleteUnderLock(handle);
    }
    return handle;
  }
  DecodedSound sound = {};
  if (DecodeWholeImage(image, size, &sound) != 0) return DeleteUnderLock(handle);
  {
    SoundLockHolder lock;
    const int made = InstallMemorySound(handle, sound, bufferCount);
    if (made == 0) return handle;
    if (made < 0) {
      DeleteSoundHandle(handle, 0);
      return -1;
    }
  }
  // Too long for memory: streamed from a copy of the compressed image, as
  // create type 2 streams, for this sound only; the library's create type
  // stays as it is.
  if (AddImageStream(handle, image, size, kSoundCreateStreamImage, sharedHandle) == -1) {
    return DeleteUnderLock(handle);
  }
  return handle;
}

int CreateSoundHandleFromFile(const char* path, int bufferCount, int sharedHandle) {
  if (!IsSoundSystemStarted() || !path) return -1;
  int createType = kSoundCreateMemory;
  {
    SoundLockHolder lock;
    createType = GetSoundSystemState().createType;
  }
  if (createType != kSoundCreateMemory) {
    const int handle = AddSoundData(-1);
    if (handle == -1) return -1;
    if (AddStreamSoundFile(path, 0, handle, createType, sharedHandle) != 0) {
      return DeleteUnderLock(handle);
    }
    PrimeStreamSound(handle);
    return handle;
  }
  void* image = nullptr;
  int size = 0;
  if (LoadFileToMemory(path, &image, &size) != 0) {
    AppendLogFormat("右記の音声ファイルのロードに失敗しました_1：%s", path);
    return -1;
  }
  const int handle = CreateSoundHandleFromMemory(
      image, size, bufferCount < kSoundBufferLimit ? bufferCount : kSoundBufferLimit, -1);
  FreeTrackedMemory(image);
  if (handle == -1) {
    AppendLogFormat("右記の音声ファイルのロードに失敗しました_2：%s", path);
    return -1;
  }
  return handle;
}

int LoadSoundFileToHandle(const char* path, int bufferCount, int sharedHandle) {
  return CreateSoundHandleFromFile(path, bufferCount, sharedHandle);
}

int ConvertSoundHandleToStream(int handle) {
  if (!IsSoundSystemStarted()) return -1;
  void* image = nullptr;
  int imageBytes = 0;
  const uint8_t* pcm = nullptr;
  {
    SoundLockHolder lock;
    SoundRecord* record = GetSoundRecord(handle);
    if (!record) return -1;
    if (record->kind == kSoundKindStream) return 0;
    if (BuildWaveFileImage(&image, &imageBytes, &record->format, sizeof record->format,
                           record->pcm, record->pcmBytes) != 0) {
      return -1;
    }
    pcm = record->pcm;
  }
  // The stream's source is decoded from the image without the sound lock (a
  // long sound takes a while), and takes the memory sound's place under it.
  StreamSoundSource source;
  int keeps = 1;
  int opened = -1;
  if (MemoryStream* memory = OpenMemoryStream(image, imageBytes)) {
    const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
    opened = OpenStreamSource(stream, kSourceDecodedImage, &source, &keeps);
    CloseMemoryStream(memory);
  }
  FreeTrackedMemory(image);
  // A source that did not open leaves the memory sound as it was.
  if (opened != 0) return ConversionFailed();
  SoundLockHolder lock;
  SoundRecord* record = GetSoundRecord(handle);
  // Deleted or converted by another thread meanwhile.
  if (!record || record->kind != kSoundKindMemory || record->pcm != pcm) {
    DiscardStreamSource(&source);
    return record && record->kind == kSoundKindStream ? 0 : -1;
  }
  // The ring is made while the memory sound still holds its buffers, so that
  // a ring the device refuses leaves the sound as it was too.
  SoundOutputBuffer ring = {};
  if (CreateStreamRing(&ring, source.decoder.outFormat) != 0) {
    DiscardStreamSource(&source);
    return ConversionFailed();
  }
  const int volume = GetSoundHandleVolume(handle);
  const int position = GetSoundHandlePosition(handle);
  const int frequency = GetSoundHandleFrequency(handle);
  const int pan = GetSoundHandlePan(handle);
  StopSoundHandle(handle);
  DeleteSoundHandle(handle, 0);
  AddSoundData(handle);
  record = GetSoundRecord(handle);
  if (!record) {
    ReleaseOutputBuffer(&ring);
    DiscardStreamSource(&source);
    return ConversionFailed();
  }
  record->buffers[0] = ring;
  if (InstallStreamSource(handle, record, &source, 0, -1) != 0) return ConversionFailed();
  SetSoundHandleVolume(volume, handle);
  SetStreamSoundPosition(position, handle);
  SetSoundHandleFrequency(frequency, handle);
  SetSoundHandlePan(pan, handle);
  return 0;
}

namespace {

// Sets the loop start of a stream's only source. Under the sound lock.
int SetStreamLoopStart(SoundRecord* record, int sample) {
  if (record->sourceCount > 1) {
    AppendLog(
        "二つ以上の音声ファイルから作成されたサウンドハンドルにループポイントを指定する事は出来ませ"
        "ん\n");
    return -1;
  }
  StreamSoundSource& source = record->sources[0];
  source.loopStartSample = sample;
  source.decoder.loopStartBytes = sample * BlockAlign(record);
  source.loopCount = -1;
  return 0;
}

}  // namespace

int SetSoundLoopPositionSamples(int sample, int handle) {
  if (!IsSoundSystemStarted()) return -1;
  {
    SoundLockHolder lock;
    SoundRecord* record = GetSoundRecord(handle);
    if (!record || sample < -1) return -1;
    if (sample != -1 && sample >= GetSoundTotalSamples(handle)) return -1;
    if (sample == -1) {
      record->sources[0].loopStartSample = 0;
      record->sources[0].loopCount = 0;
      // Past the loop's end the data now goes on to its own end: a position
      // there is no later round of the loop.
      record->loopStartBytes = 0;
      record->loopEndBytes = 0;
      return 0;
    }
    if (record->kind != kSoundKindMemory) return SetStreamLoopStart(record, sample);
  }
  // A memory sound becomes a stream first; the conversion takes the sound
  // lock itself, and not while it decodes.
  if (ConvertSoundHandleToStream(handle) != 0) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetSoundRecord(handle);
  if (!record || record->kind != kSoundKindStream) return -1;
  return SetStreamLoopStart(record, sample);
}

int SetSoundLoopPositionMs(int ms, int handle) {
  SoundRecord* record = GetSoundRecord(handle);
  if (!record) return -1;
  const int sample =
      ms == -1 ? -1 : ConvertMsToSamples(static_cast<int>(record->format.samplesPerSec), ms);
  SetSoundLoopPositionSamples(sample, handle);
  return 0;
}
