// Stream sounds: their sources, the claim on the ring they play through,
// priming, play and stop, and the data position.
#include "sound/stream_sound.h"

#include <string.h>

#include "Ombrel.h"
#include "sound/sound_handle_buffers.h"
#include "sound/sound_handles.h"
#include "sound/sound_loading.h"
#include "sound/sound_state.h"
#include "system/tracked_memory.h"

void DiscardStreamSource(StreamSoundSource* source) {
  if (source->decoder.valid) CloseSoundDecoder(&source->decoder);
  if (source->stream.close) source->stream.close(source->stream.data);
  FreeTrackedMemory(source->image);
  *source = StreamSoundSource{};
}

namespace {

SoundRecord* GetStreamRecord(int handle) {
  SoundRecord* record = GetSoundRecord(handle);
  return record && record->kind == kSoundKindStream ? record : nullptr;
}

// Opens the source's decoder over a memory stream on its own image.
int OpenImageSource(StreamSoundSource* source) {
  MemoryStream* memory = OpenMemoryStream(source->image, source->imageBytes);
  if (!memory) return -1;
  source->stream = MakeSourceStream(GetMemoryStreamOps(), memory);
  return OpenSoundDecoder(&source->stream, &source->decoder);
}

// Decodes the caller's data whole and keeps it as a WAV image, so the
// source needs no compressed decoder while it plays.
int OpenDecodedSource(const SourceStream& stream, StreamSoundSource* source) {
  uint8_t* image = nullptr;
  int imageBytes = 0;
  if (LoadStreamToMemory(&stream, reinterpret_cast<void**>(&image), &imageBytes) != 0) {
    AppendLog("音声データの読み込みに失敗しました");
    return -1;
  }
  MemoryStream* memory = OpenMemoryStream(image, imageBytes);
  SoundDecoder decoder = {};
  WaveFormat format = {};
  void* pcm = nullptr;
  int pcmBytes = 0;
  bool decoded = false;
  if (memory) {
    const SourceStream memoryStream = MakeSourceStream(GetMemoryStreamOps(), memory);
    if (OpenSoundDecoder(&memoryStream, &decoder) == 0) {
      decoded = DecodeSoundToMemory(&decoder, &format, &pcm, &pcmBytes) == 0;
      CloseSoundDecoder(&decoder);
    }
    CloseMemoryStream(memory);
  }
  FreeTrackedMemory(image);
  if (!decoded) {
    AppendLog("音声データの変換に失敗しました");
    return -1;
  }
  const int built = BuildWaveFileImage(reinterpret_cast<void**>(&source->image),
                                       &source->imageBytes, &format, sizeof format, pcm, pcmBytes);
  FreeTrackedMemory(pcm);
  if (built != 0) return -1;
  return OpenImageSource(source);
}

int OpenCopiedSource(const SourceStream& stream, StreamSoundSource* source) {
  if (LoadStreamToMemory(&stream, reinterpret_cast<void**>(&source->image), &source->imageBytes) !=
      0) {
    AppendLog("音声データの読み込みに失敗しました");
    return -1;
  }
  if (OpenImageSource(source) != 0) {
    AppendLog("音声データのオープンに失敗しました");
    return -1;
  }
  return 0;
}

// Sets up the ring of a stream's first source: another stream's ring of the
// same format when one is offered, else its own; -1 when the device refuses
// the ring.
int SetUpStreamRing(int handle, SoundRecord* record, int sharedHandle) {
  SoundRecord* shared = GetStreamRecord(sharedHandle);
  if (shared && shared != record && shared->bufferOwner == -1 &&
      memcmp(&shared->format, &record->format, sizeof record->format) == 0) {
    record->kind = kSoundKindStream;
    record->bufferCount = 1;
    LinkStreamRecord(handle, record);
    record->bufferOwner = sharedHandle;
    ++shared->borrowerCount;
    record->ringBytes = shared->ringBytes;
  } else {
    if (CreateSoundHandleBuffers(-1, &record->format, StreamRingBytes(record->format),
                                 kSoundKindStream, 1, handle) != 0) {
      return -1;
    }
    record->bufferOwner = -1;
    record->ringBytes = StreamRingBytes(record->format);
  }
  record->frequency = static_cast<int>(record->format.samplesPerSec);
  record->borrowerCount = 0;
  record->bufferUser = -1;
  record->deletePending = 0;
  return 0;
}

// The stream whose record owns the ring this one plays through.
int RingOwner(int handle, const SoundRecord* record) {
  return record->bufferOwner != -1 ? record->bufferOwner : handle;
}

// The stream that holds a ring: the one that claimed it last, or its owner
// while no other stream claims it.
int RingHolder(int ownerHandle, const SoundRecord* owner) {
  return owner->bufferUser != -1 ? owner->bufferUser : ownerHandle;
}

// A stream's own settings, put on the ring when it comes to hold it. Its
// frequency is one the device takes (a refused rate is never stored), so the
// last holder's rate does not stay on the ring.
void PutSettingsOnRing(const SoundRecord* record, SoundOutputBuffer* ring) {
  SetOutputBufferVolume(ring, record->volume);
  SetOutputBufferPan(ring, record->pan);
  SetOutputBufferFrequency(ring, record->frequency);
}

// Records which stream claims the ring (-1 none, so that its owner holds it)
// and, when that changes the stream that holds it, puts the settings of the
// new holder (whose record is given) on it.
void ClaimRing(int ownerHandle, SoundRecord* owner, SoundOutputBuffer* ring, int user,
               const SoundRecord* holder) {
  const bool changes = RingHolder(ownerHandle, owner) != (user != -1 ? user : ownerHandle);
  owner->bufferUser = user;
  if (changes) PutSettingsOnRing(holder, ring);
}

// A stopped stream whose data the ring no longer holds: the next play primes
// it again from the place it had played to, in the source that holds it.
void RewindToPlayPosition(SoundRecord* record) {
  int position = record->playPosition;
  int source = 0;
  while (source < record->sourceCount - 1) {
    const int bytes = GetSoundDecoderTotalBytes(&record->sources[source].decoder);
    if (position < bytes) break;
    position -= bytes;
    ++source;
  }
  record->currentSource = source;
  record->bytesRead = position;
  record->loopCounter = 0;
  record->loopBackPending = 0;
  record->endReached = 0;
  record->primed = 0;
}

// Before a stream fills a shared ring: every other primed stream on the same
// ring loses what it had written there.
void TakeRingFromOtherStreams(int handle, const SoundRecord* record) {
  const int owner = RingOwner(handle, record);
  for (ListNode* node = GetSoundSystemState().streamHead.next; node && node->next;
       node = node->next) {
    auto* other = static_cast<SoundRecord*>(node->data);
    if (node->id != handle && other->primed && RingOwner(node->id, other) == owner) {
      RewindToPlayPosition(other);
    }
  }
}

bool IsStreamPlaying(int handle, SoundRecord* record) {
  SoundOutputBuffer* buffer = nullptr;
  return AcquireStreamBuffer(handle, record, &buffer, 0) == 0 && IsOutputBufferPlaying(buffer) == 1;
}

}  // namespace

void ClearStreamPlayState(SoundRecord* record) {
  record->loopStartBytes = 0;
  record->loopEndBytes = 0;
  record->bytesRead = 0;
  record->playPosition = 0;
  record->loopBackPending = 0;
  record->loopCounter = 0;
  record->currentSource = 0;
  record->primed = 0;
}

void LinkStreamRecord(int handle, SoundRecord* record) {
  if (record->listNode.previous) return;
  InsertListNodeAfter(&GetSoundSystemState().streamHead, &record->listNode, handle, record);
}

void UnlinkStreamRecord(SoundRecord* record) {
  if (!record->listNode.previous) return;
  RemoveListNode(&record->listNode);
  record->listNode = ListNode{};
}

void ReleaseStreamSources(SoundRecord* record) {
  for (int i = 0; i < record->sourceCount; ++i) {
    StreamSoundSource& source = record->sources[i];
    const SourceStream callerStream = source.decoder.stream;
    if (source.decoder.valid) CloseSoundDecoder(&source.decoder);
    FreeTrackedMemory(source.image);
    if (record->closeSourceStream[i] && source.kind == kSourceCallerStream && callerStream.close) {
      callerStream.close(callerStream.data);
    }
    if (source.stream.close) source.stream.close(source.stream.data);
    source = StreamSoundSource{};
  }
  record->sourceCount = 0;
}

namespace {

// A decoder that finds no samples in its data (a graph may decode a file to
// nothing) would make a sound that never plays: refused, as a memory sound
// of no samples is.
int RefuseSoundlessSource(StreamSoundSource* source) {
  if (GetSoundDecoderTotalBytes(&source->decoder) > 0) return 0;
  AppendLog("音声データにサンプルがありません");
  return -1;
}

}  // namespace

int OpenStreamSource(const SourceStream& stream, int sourceKind, StreamSoundSource* source,
                     int* keepsStream) {
  *source = StreamSoundSource{};
  source->kind = sourceKind;
  source->stopSample = -1;
  SeekSource(stream, 0, 0);
  *keepsStream = 1;
  if (sourceKind == kSourceDecodedImage || sourceKind == kSourceFileImage) {
    const int opened = sourceKind == kSourceDecodedImage ? OpenDecodedSource(stream, source)
                                                         : OpenCopiedSource(stream, source);
    if (opened != 0 || RefuseSoundlessSource(source) != 0) {
      DiscardStreamSource(source);
      return -1;
    }
    return 0;
  }
  if (OpenSoundDecoder(&stream, &source->decoder) != 0) {
    *source = StreamSoundSource{};
    AppendLog("音声データのオープンに失敗しました");
    return -1;
  }
  if (RefuseSoundlessSource(source) != 0) {
    DiscardStreamSource(source);
    return -1;
  }
  *keepsStream = 0;
  return 0;
}

int InstallStreamSource(int handle, SoundRecord* record, StreamSoundSource* source,
                        int loopCount, int sharedHandle) {
  if (record->sourceCount > 0 &&
      memcmp(&source->decoder.outFormat, &record->format, sizeof record->format) != 0) {
    DiscardStreamSource(source);
    AppendLog("フォーマットの違う音声データは同時に使うことは出来ません");
    return -1;
  }
  if (record->sourceCount == 0) {
    record->format = source->decoder.outFormat;
    if (SetUpStreamRing(handle, record, sharedHandle) != 0) {
      record->format = WaveFormat{};
      DiscardStreamSource(source);
      return -1;
    }
  }
  source->loopCount = static_cast<int8_t>(loopCount);
  record->sources[record->sourceCount] = *source;
  ++record->sourceCount;
  int64_t total = 0;
  for (int i = 0; i < record->sourceCount; ++i) {
    total += GetSoundDecoderTotalBytes(&record->sources[i].decoder) / BlockAlign(record);
  }
  record->totalSamples = total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
  return 0;
}

namespace {

// Whether the record may take one more source. Under the sound lock.
int CheckRoomForSource(int handle, SoundRecord* record) {
  // A memory sound that holds buffers must be converted, not extended.
  if ((record->sourceCount > 0 || record->bufferCount > 0) && record->kind != kSoundKindStream) {
    AppendLog("ストリーム風サウンドではないサウンドデータが渡されました in AddSreamSound\n");
    return -1;
  }
  if (record->sourceCount > 0 && IsStreamPlaying(handle, record)) {
    AppendLog("既に再生中のストリームサウンドデータにデータを追加しようとしました\n");
    return -1;
  }
  if (record->sourceCount >= kStreamSourceLimit) {
    AppendLog("ストリーム風サウンドの制御データ領域がいっぱいです\n");
    return -1;
  }
  return 0;
}

// Adds a source: the record is checked and the source installed under the
// sound lock, but opened without it, so that the sound thread goes on
// refilling the streams that play meanwhile. The record is looked up and
// checked again after the opening: another thread may have changed or
// deleted it. closesStream: a source that reads the caller's stream closes
// it with the sound.
int AddStreamSource(const SourceStream* stream, int loopCount, int handle, int sourceKind,
                    int* keepsStream, int sharedHandle, bool closesStream) {
  if (!IsSoundSystemStarted()) return -1;
  {
    SoundLockHolder lock;
    SoundRecord* record = GetSoundRecord(handle);
    if (!record || CheckRoomForSource(handle, record) != 0) return -1;
  }
  StreamSoundSource source;
  int keeps = 1;
  if (OpenStreamSource(*stream, sourceKind, &source, &keeps) != 0) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetSoundRecord(handle);
  if (!record || CheckRoomForSource(handle, record) != 0) {
    DiscardStreamSource(&source);
    return -1;
  }
  const int index = record->sourceCount;
  if (InstallStreamSource(handle, record, &source, loopCount, sharedHandle) != 0) return -1;
  if (closesStream) record->closeSourceStream[index] = keeps ? 0 : 1;
  *keepsStream = keeps;
  return 0;
}

}  // namespace

int AddSreamSound(const SourceStream* stream, int loopCount, int handle, int sourceKind,
                  int* keepsStream, int sharedHandle) {
  return AddStreamSource(stream, loopCount, handle, sourceKind, keepsStream, sharedHandle, false);
}

int AddStreamSoundFile(const char* path, int loopCount, int handle, int sourceKind,
                       int sharedHandle) {
  if (!IsSoundSystemStarted()) return -1;
  {
    SoundLockHolder lock;
    if (!GetSoundRecord(handle)) return -1;
  }
  const StreamHandle file = OpenStream(path, 0, 1, 0);
  // The log adds the line feed that ends these texts.
  if (!file) {
    AppendLogFormat("右記のＷＡＶファイルのロードに失敗しました：%s ", path);
    return -1;
  }
  const SourceStream stream = MakeSourceStream(GetFileStreamOps(), reinterpret_cast<void*>(file));
  int keeps = 1;
  if (AddStreamSource(&stream, loopCount, handle, sourceKind, &keeps, sharedHandle, true) != 0) {
    CloseStream(file);
    AppendLogFormat("右記のＷＡＶファイルのセットアップに失敗しました：%s ", path);
    return -1;
  }
  if (keeps) CloseStream(file);
  return 0;
}

int AddStreamSoundMemory(const void* image, int size, int loopCount, int handle, int sourceKind,
                         int sharedHandle) {
  if (!IsSoundSystemStarted()) return -1;
  {
    SoundLockHolder lock;
    if (!GetSoundRecord(handle)) return -1;
  }
  // The caller keeps the image, so a source never reads it in place.
  if (sourceKind == kSourceCallerStream) sourceKind = kSourceFileImage;
  MemoryStream* memory = OpenMemoryStream(image, size);
  if (!memory) {
    AppendLog("ＷＡＶファイルのストリームイメージハンドルの作成に失敗しました \n");
    return -1;
  }
  const SourceStream stream = MakeSourceStream(GetMemoryStreamOps(), memory);
  int keeps = 1;
  if (AddStreamSource(&stream, loopCount, handle, sourceKind, &keeps, sharedHandle, true) != 0) {
    CloseMemoryStream(memory);
    AppendLog("ＷＡＶファイルのストリームイメージのセットアップに失敗しました \n");
    return -1;
  }
  if (keeps) CloseMemoryStream(memory);
  return 0;
}

bool HoldsStreamRing(int handle, const SoundRecord* record) {
  const SoundRecord* owner = record->bufferOwner != -1 ? GetSoundRecord(record->bufferOwner) : record;
  return owner && RingHolder(RingOwner(handle, record), owner) == handle;
}

int AcquireStreamBuffer(int handle, SoundRecord* record, SoundOutputBuffer** out, int force) {
  if (record->kind == kSoundKindMemory) {
    *out = &record->buffers[0];
    return 0;
  }
  SoundRecord* owner = record->bufferOwner != -1 ? GetSoundRecord(record->bufferOwner) : record;
  if (!owner) return -1;
  *out = &owner->buffers[0];
  if (owner->bufferUser != -1 && owner->bufferUser != handle) {
    if (!force) return -1;
    StopStreamSound(owner->bufferUser);
  }
  ClaimRing(RingOwner(handle, record), owner, *out, handle, record);
  return 0;
}

int PrimeStreamSound(int handle) {
  if (!IsSoundSystemStarted()) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetStreamRecord(handle);
  if (!record) return -1;
  SoundOutputBuffer* buffer = nullptr;
  if (record->primed || AcquireStreamBuffer(handle, record, &buffer, 0) != 0 ||
      IsOutputBufferPlaying(buffer) != 0) {
    return 0;
  }
  TakeRingFromOtherStreams(handle, record);
  SetOutputBufferPosition(buffer, 0);
  record->writeCursor = kRingNotFilled;
  record->refillBoundary = -1;
  record->lastPlayCursor = 0;
  record->endReached = 0;
  SeekSoundDecoder(&record->sources[record->currentSource].decoder,
                   record->bytesRead / BlockAlign(record));
  record->primed = 1;
  ProcessStreamSound(handle);
  return 0;
}

int PlayStreamSound(int handle, int playType, int restart) {
  if (!IsSoundSystemStarted()) return -1;
  {
    SoundLockHolder lock;
    SoundRecord* record = GetStreamRecord(handle);
    if (!record) return -1;
    SoundOutputBuffer* buffer = nullptr;
    if (AcquireStreamBuffer(handle, record, &buffer, 1) != 0) return -1;
    if (!restart && IsOutputBufferPlaying(buffer) == 1) return -1;
    StopStreamSound(handle);
    if (((playType ^ record->lastPlayType) & 2) && record->lastSourceDone) {
      record->lastSourceDone = 0;
      ClearStreamPlayState(record);
    }
    if (restart) {
      record->lastSourceDone = 0;
      if (record->playPosition != 0) ClearStreamPlayState(record);
    }
    record->lastPlayType = playType;
    PrimeStreamSound(handle);
    // The stop above gave the ring up; it is claimed again for this play.
    if (AcquireStreamBuffer(handle, record, &buffer, 1) != 0) return -1;
    // The settings go to the ring the stream plays through, which for a
    // stream borrowing another's ring is not its own first buffer.
    ApplySoundSettings(record, buffer);
    // The ring always loops; the refill decides when the sound ends.
    if (PlayOutputBuffer(buffer, 1) != 0) return -1;
  }
  if (playType == kSoundPlayAndWait) WaitWhileSoundPlays(handle);
  return 0;
}

int StopStreamSound(int handle) {
  if (!IsSoundSystemStarted()) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetStreamRecord(handle);
  if (!record) return -1;
  UpdateStreamPlayPosition(handle, -1);
  SoundOutputBuffer* buffer = nullptr;
  if (AcquireStreamBuffer(handle, record, &buffer, 0) != 0) return 0;
  if (IsOutputBufferPlaying(buffer) == 1) StopOutputBuffer(buffer);
  // A stream that borrowed the ring gives it back to its owner, silent now,
  // with the owner's settings. The borrower stays primed, so its next refill
  // pass (or a query of it), which claims without force, takes the silent
  // ring back with the borrower's settings; whichever stream plays next
  // claims it with force and puts its own settings on it.
  if (SoundRecord* owner = GetSoundRecord(record->bufferOwner)) {
    ClaimRing(record->bufferOwner, owner, buffer, -1, owner);
  }
  return 0;
}

int CheckStreamSoundPlaying(int handle) {
  if (!IsSoundSystemStarted()) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetStreamRecord(handle);
  if (!record) return -1;
  return IsStreamPlaying(handle, record) ? 1 : 0;
}

int HasStreamSoundEnded(int handle) {
  if (!IsSoundSystemStarted()) return 0;
  SoundLockHolder lock;
  const SoundRecord* record = GetStreamRecord(handle);
  // A stop by a caller keeps the stream primed; only the end of the data
  // unprimes it after its last source is done.
  return record && record->lastSourceDone && !record->primed ? 1 : 0;
}

int GetStreamPlayPosition(int handle) {
  if (!IsSoundSystemStarted()) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetStreamRecord(handle);
  if (!record) return -1;
  UpdateStreamPlayPosition(handle, -1);
  return record->playPosition;
}

int GetStreamPlayPositionMs(int handle) {
  const int position = GetStreamPlayPosition(handle);
  SoundRecord* record = GetStreamRecord(handle);
  if (position < 0 || !record) return -1;
  const int rate = static_cast<int>(record->format.samplesPerSec);
  const int ms = ConvertSamplesToMs(position / BlockAlign(record), rate);
  const int length = ConvertSamplesToMs(record->totalSamples, rate);
  return ms < length ? ms : length;
}

int SetStreamSoundPosition(int byteOffset, int handle) {
  if (!IsSoundSystemStarted()) return -1;
  SoundLockHolder lock;
  SoundRecord* record = GetStreamRecord(handle);
  if (!record) return -1;
  if (byteOffset < 0 || byteOffset / BlockAlign(record) > record->totalSamples ||
      record->sourceCount >= 2) {
    return -1;
  }
  // A playing ring is stopped and primed again at the new place; left
  // unprimed it would repeat its last second for ever.
  const bool playing = IsStreamPlaying(handle, record);
  if (playing) StopStreamSound(handle);
  record->loopCounter = 0;
  record->loopBackPending = 0;
  record->currentSource = 0;
  record->primed = 0;
  record->playPosition = byteOffset;
  record->bytesRead = byteOffset;
  if (playing) {
    PrimeStreamSound(handle);
    SoundOutputBuffer* buffer = nullptr;
    if (AcquireStreamBuffer(handle, record, &buffer, 1) == 0) PlayOutputBuffer(buffer, 1);
  }
  return 0;
}
