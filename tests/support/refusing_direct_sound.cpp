/*
 * Wraps an IDirectSound and forwards every call to the real object except two: CreateSoundBuffer
 * refuses listed flag sets, and DuplicateSoundBuffer refuses once its count is spent. The flags of
 * every buffer request are kept in askedFlags.
 */
#include "support/refusing_direct_sound.h"

#include <utility>

RefusingDirectSound::RefusingDirectSound(IDirectSound* real, std::vector<DWORD> refusedFlags,
                                         int duplicatesTaken)
    : real_(real), refusedFlags_(std::move(refusedFlags)), duplicatesLeft_(duplicatesTaken) {}

// The real object answers, so an interface asked for here comes from it, not from this wrapper.
STDMETHODIMP RefusingDirectSound::QueryInterface(REFIID id, void** object) {
  return real_->QueryInterface(id, object);
}

STDMETHODIMP RefusingDirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc,
                                                    LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
  // Recorded before the check, so refused requests appear too; a refusal needs the whole flag set
  // to be equal, not one bit.
  askedFlags.push_back(desc->dwFlags);
  for (const DWORD refused : refusedFlags_) {
    if (desc->dwFlags == refused) return DSERR_CONTROLUNAVAIL;
  }
  return real_->CreateSoundBuffer(desc, buffer, outer);
}

STDMETHODIMP RefusingDirectSound::GetCaps(LPDSCAPS caps) { return real_->GetCaps(caps); }

STDMETHODIMP RefusingDirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER source,
                                                       LPDIRECTSOUNDBUFFER* duplicate) {
  // With duplicatesTaken 1, the first duplicate passes and leaves 0, and the second fails; -1 is
  // never decremented and never refuses.
  if (duplicatesLeft_ == 0) return DSERR_OUTOFMEMORY;
  if (duplicatesLeft_ > 0) --duplicatesLeft_;
  return real_->DuplicateSoundBuffer(source, duplicate);
}

STDMETHODIMP RefusingDirectSound::SetCooperativeLevel(HWND window, DWORD level) {
  return real_->SetCooperativeLevel(window, level);
}
STDMETHODIMP RefusingDirectSound::Compact() { return real_->Compact(); }
STDMETHODIMP RefusingDirectSound::GetSpeakerConfig(LPDWORD config) {
  return real_->GetSpeakerConfig(config);
}
STDMETHODIMP RefusingDirectSound::SetSpeakerConfig(DWORD config) {
  return real_->SetSpeakerConfig(config);
}
STDMETHODIMP RefusingDirectSound::Initialize(LPCGUID device) { return real_->Initialize(device); }
