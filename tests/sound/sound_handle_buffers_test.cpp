// The buffers of memory sounds on the real DirectSound device, through a
// wrapper that refuses what a device may refuse. (Wine's own device takes the
// first choice of flags and every duplicate: the row "nothing refused".)
#include <windows.h>
#include <dsound.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ombrel.h"
#include "sound/sound_handles.h"
#include "sound/sound_state.h"
#include "support/log_capture.h"
#include "support/sound_fixtures.h"

namespace {

// Passes everything to the real object but refuses buffers asked with the
// refused flags, and every duplicate after the first `duplicatesTaken`.
class RefusingDirectSound : public IDirectSound {
 public:
  RefusingDirectSound(IDirectSound* real, std::vector<DWORD> refusedFlags, int duplicatesTaken)
      : real_(real), refusedFlags_(std::move(refusedFlags)), duplicatesLeft_(duplicatesTaken) {}

  std::vector<DWORD> askedFlags;

  STDMETHODIMP QueryInterface(REFIID id, void** object) override {
    return real_->QueryInterface(id, object);
  }
  // The test owns the wrapper and puts the real object back before the end.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                 LPUNKNOWN outer) override {
    askedFlags.push_back(desc->dwFlags);
    for (const DWORD refused : refusedFlags_) {
      if (desc->dwFlags == refused) return DSERR_CONTROLUNAVAIL;
    }
    return real_->CreateSoundBuffer(desc, buffer, outer);
  }
  STDMETHODIMP GetCaps(LPDSCAPS caps) override { return real_->GetCaps(caps); }
  STDMETHODIMP DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER source,
                                    LPDIRECTSOUNDBUFFER* duplicate) override {
    if (duplicatesLeft_ == 0) return DSERR_OUTOFMEMORY;
    if (duplicatesLeft_ > 0) --duplicatesLeft_;
    return real_->DuplicateSoundBuffer(source, duplicate);
  }
  STDMETHODIMP SetCooperativeLevel(HWND window, DWORD level) override {
    return real_->SetCooperativeLevel(window, level);
  }
  STDMETHODIMP Compact() override { return real_->Compact(); }
  STDMETHODIMP GetSpeakerConfig(LPDWORD config) override { return real_->GetSpeakerConfig(config); }
  STDMETHODIMP SetSpeakerConfig(DWORD config) override { return real_->SetSpeakerConfig(config); }
  STDMETHODIMP Initialize(LPCGUID device) override { return real_->Initialize(device); }

 private:
  IDirectSound* real_;
  std::vector<DWORD> refusedFlags_;
  int duplicatesLeft_;  // -1: no limit
};

// Buffer 0 is asked with 0x80E2 (global focus, volume, pan, frequency,
// static) and, refused, once more with 0xC2 (no global focus, no frequency);
// the others duplicate it, and the first refused duplicate ends the row with
// the sound keeping what was made. Both refused: the loader streams the
// sound through a ring (0x180E2) instead.
TEST(SoundHandleBuffersTest, RetriesRefusedFlagsAndKeepsTheBuffersMadeBeforeARefusedDuplicate) {
  const struct {
    const char* name;
    std::vector<DWORD> refused;
    int duplicatesTaken;
    int kind;
    int bufferCount;
    std::vector<DWORD> asked;
  } cases[] = {
      {"nothing refused", {}, -1, kSoundKindMemory, 10, {0x80E2}},
      {"the first flags refused", {0x80E2}, -1, kSoundKindMemory, 10, {0x80E2, 0xC2}},
      {"the fifth duplicate refused", {}, 4, kSoundKindMemory, 5, {0x80E2}},
      {"both flags refused", {0x80E2, 0xC2}, -1, kSoundKindStream, 1, {0x80E2, 0xC2, 0x180E2}},
  };
  SoundSystemScope sound({.processorCount = 1, .softwareBuffers = false});
  ASSERT_EQ(sound.result(), 0);
  IDirectSound* const real = GetSoundSystemState().directSound;
  const SoundBytes wave = MakePcmWave(1, 8000, 16, ToneSamples16(8000, 1, 4000, 440));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    RefusingDirectSound device(real, c.refused, c.duplicatesTaken);
    GetSoundSystemState().directSound = &device;
    const int handle = CreateSoundHandleFromMemory(wave.data(), static_cast<int>(wave.size()), 10, -1);
    GetSoundSystemState().directSound = real;
    EXPECT_EQ(device.askedFlags, c.asked);
    EXPECT_EQ(log.Read().find("DirectSoundBuffer の作成に失敗しました\r") != std::string::npos,
              c.kind == kSoundKindStream);
    ASSERT_NE(handle, -1);
    const SoundRecord* record = GetSoundRecord(handle);
    EXPECT_EQ(record->kind, c.kind);
    EXPECT_EQ(record->bufferCount, c.bufferCount);
    DSBCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(record->buffers[0].dsBuffer->GetCaps(&caps), S_OK);
    EXPECT_EQ(caps.dwFlags & 0x180E2, c.asked.back()) << "the device made what was asked last";
    EXPECT_EQ(PlaySoundHandle(handle, kSoundPlayBackground, 0), 0);
    EXPECT_EQ(CheckSoundHandlePlaying(handle), 1);
    EXPECT_EQ(DeleteSoundHandle(handle, 0), 0);
  }
}

}  // namespace
