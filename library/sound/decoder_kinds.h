// The openers and block readers behind SoundDecoder, one set per kind. Each
// opener starts at stream offset 0 and on failure frees what it made and
// leaves the decoder's kind state zeroed.
#ifndef OMBREL_SOUND_DECODER_KINDS_H
#define OMBREL_SOUND_DECODER_KINDS_H

#include "sound/sound_decoder.h"

// A RIFF/WAVE file as one walk of its chunks finds it.
struct WaveFile {
  int formatOffset;
  int formatBytes;
  int dataOffset;  // -1 without a data chunk
  int dataBytes;
  // "fmt " is the first chunk, or follows one "bext", and "data" follows
  // it: the WAV openers read the file. Any other layout goes on to the
  // later openers as the file holds it.
  bool openersRead;
  // The format record as its reader takes it: a 16-byte PCM record that the
  // WAV openers read is completed as they complete it (bits per sample from
  // the block align), any other record is as the file holds it.
  WaveFormatRecord format;
};

// Walks the chunks of a RIFF (or RF64) WAVE file from offset 0 to its first
// "fmt " chunk and its "data" chunk, wherever they stand. -1 for anything
// else, and for a format chunk shorter than 16 bytes or running past the end
// of the stream. A data chunk that runs past the end of the stream holds the
// bytes that are there.
int ReadWaveFile(const SourceStream& stream, WaveFile* out);

// The WAV openers take a file whose openersRead is set and whose format
// IsValidWaveFormat has taken: they divide by its fields unchecked, and some
// of the platform's converters end the process on a record that disagrees
// with itself.
int OpenWavPcmDecoder(SoundDecoder* decoder, const WaveFile& wave);
int DecodeWavPcmBlock(SoundDecoder* decoder);

int OpenAcmWavDecoder(SoundDecoder* decoder, const WaveFile& wave);
int OpenMp3Decoder(SoundDecoder* decoder);
int DecodeAcmBlock(SoundDecoder* decoder);
// Moves the main conversion to the PCM byte target (always forward after it
// has restarted or swapped in the parked one).
void SeekAcmDecoder(SoundDecoder* decoder, int target);
void CloseAcmDecoderState(SoundDecoder* decoder);
int GetAcmTotalBytes(SoundDecoder* decoder);

int OpenOggDecoder(SoundDecoder* decoder);
int DecodeOggBlock(SoundDecoder* decoder);
void SeekOggDecoder(SoundDecoder* decoder, int sample);
void CloseOggDecoderState(SoundDecoder* decoder);

#endif
