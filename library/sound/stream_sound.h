// Stream sounds: up to three sources played one after another through a
// one-second ring that the refill keeps about three quarters of a second
// ahead of the play cursor.
#ifndef OMBREL_SOUND_STREAM_SOUND_H
#define OMBREL_SOUND_STREAM_SOUND_H

#include "sound/sound_record.h"
#include "system/source_stream.h"

// writeCursor's value between priming and the first fill.
constexpr int kRingNotFilled = -800;

// Adds a source read through the stream. keepsStream is set to 1 when the
// source no longer needs the caller's stream (kinds 0 and 2 copy the data).
int AddSreamSound(const SourceStream* stream, int loopCount, int handle, int sourceKind,
                  int* keepsStream, int sharedHandle);
int AddStreamSoundFile(const char* path, int loopCount, int handle, int sourceKind,
                       int sharedHandle);
int AddStreamSoundMemory(const void* image, int size, int loopCount, int handle, int sourceKind,
                         int sharedHandle);

// AddSreamSound's two halves, for a caller that does more around them under
// the sound lock. Opening is the long part (a whole decode, or the media
// graph converting the whole file while it runs the message pass): it runs
// without the lock and touches no record. Installing the opened source as
// the record's next one runs under the lock; on failure it discards the
// source. A source opened and not installed is discarded by the caller.
int OpenStreamSource(const SourceStream& stream, int sourceKind, StreamSoundSource* source,
                     int* keepsStream);
int InstallStreamSource(int handle, SoundRecord* record, StreamSoundSource* source,
                        int loopCount, int sharedHandle);
void DiscardStreamSource(StreamSoundSource* source);

// The buffer the stream plays through, claimed for this handle; with force a
// stream that holds it now is stopped, without force the claim then fails.
// A ring carries the volume, pan and frequency of the stream that holds it:
// a stream that comes to hold it puts its own on it.
int AcquireStreamBuffer(int handle, SoundRecord* record, SoundOutputBuffer** out, int force);
// Whether the stream holds the ring it plays through: it claimed it last, or
// owns it and no other stream claims it.
bool HoldsStreamRing(int handle, const SoundRecord* record);
int PrimeStreamSound(int handle);
int PlayStreamSound(int handle, int playType, int restart);
int StopStreamSound(int handle);
int CheckStreamSoundPlaying(int handle);
// 1 when the stream played its data to the end and stopped there by itself
// (its position is back at the start), not stopped by a caller; else 0.
int HasStreamSoundEnded(int handle);
int GetStreamPlayPosition(int handle);
int GetStreamPlayPositionMs(int handle);
int SetStreamSoundPosition(int byteOffset, int handle);

// One refill pass; 0, or -1 when no refill was due.
int ProcessStreamSound(int handle);
int ProcessStreamSounds();
// Turns the ring's play cursor (-1: read it) into the data position.
void UpdateStreamPlayPosition(int handle, int cursor);

// Releases every source of a stream record: decoders, images, memory streams
// and the caller's stream where it was handed over.
void ReleaseStreamSources(SoundRecord* record);

// Back to the start of the first source, unprimed, as after the end of the
// data.
void ClearStreamPlayState(SoundRecord* record);

// Links a record into the list of streams the refill walks.
void LinkStreamRecord(int handle, SoundRecord* record);
void UnlinkStreamRecord(SoundRecord* record);

#endif
