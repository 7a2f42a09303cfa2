// A DirectSound object that passes everything to the real one but refuses
// what a device may refuse, so that a test reaches the library's answer to a
// refusal that Wine's device does not give on its own: buffers asked with
// the refused flags, and every duplicate after the first duplicatesTaken.
// The test owns it, installs it in place of the real object and puts the
// real one back before the sound system ends.
#ifndef OMBREL_TESTS_SUPPORT_REFUSING_DIRECT_SOUND_H
#define OMBREL_TESTS_SUPPORT_REFUSING_DIRECT_SOUND_H

#include <windows.h>
#include <dsound.h>

#include <vector>

class RefusingDirectSound : public IDirectSound {
 public:
  // duplicatesTaken -1: no limit.
  RefusingDirectSound(IDirectSound* real, std::vector<DWORD> refusedFlags, int duplicatesTaken);

  std::vector<DWORD> askedFlags;

  STDMETHODIMP QueryInterface(REFIID id, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                 LPUNKNOWN outer) override;
  STDMETHODIMP GetCaps(LPDSCAPS caps) override;
  STDMETHODIMP DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER source,
                                    LPDIRECTSOUNDBUFFER* duplicate) override;
  STDMETHODIMP SetCooperativeLevel(HWND window, DWORD level) override;
  STDMETHODIMP Compact() override;
  STDMETHODIMP GetSpeakerConfig(LPDWORD config) override;
  STDMETHODIMP SetSpeakerConfig(DWORD config) override;
  STDMETHODIMP Initialize(LPCGUID device) override;

 private:
  IDirectSound* real_;
  std::vector<DWORD> refusedFlags_;
  int duplicatesLeft_;
};

// Every flag set the library asks a buffer with: a memory sound's first
// choice and its retry, and a stream's ring.
constexpr DWORD kMemoryFlagsFirst = 0x80E2;
constexpr DWORD kMemoryFlagsRetry = 0xC2;
constexpr DWORD kRingFlags = 0x180E2;

#endif
