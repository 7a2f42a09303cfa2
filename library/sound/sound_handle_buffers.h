// Making the output buffers of a sound record: n buffers sharing one copy of
// a memory sound's PCM, or the one-second ring of a stream sound.
#ifndef OMBREL_SOUND_SOUND_HANDLE_BUFFERS_H
#define OMBREL_SOUND_SOUND_HANDLE_BUFFERS_H

#include "sound/sound_record.h"

// Memory kind: buffer 0 is created (or duplicated from the shared sound's
// first buffer), the others duplicate it; a failed duplicate ends the row and
// the sound keeps the buffers made. Stream kind: the record's ring
// (CreateStreamRing), or the one already made in its first buffer.
int CreateSoundHandleBuffers(int sharedHandle, const WaveFormat* format, int bytes, int kind,
                             int count, int handle);

// A stream's ring: one second rounded up to a whole block. A ring the device
// refuses (a format it cannot play) is logged and fails with -1: the sound
// that needed it fails to load, and the program and every other sound go on.
int CreateStreamRing(SoundOutputBuffer* ring, const WaveFormat& format);

// One second of the format rounded up to a whole block.
int StreamRingBytes(const WaveFormat& format);

#endif
