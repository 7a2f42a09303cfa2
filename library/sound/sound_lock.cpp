/*
 * Holds the sound subsystem's one state record and the critical section behind the sound lock,
 * which must be created before any enter and deleted only after its last use.
 */
#include <windows.h>

#include "sound/sound_state.h"

namespace {

CRITICAL_SECTION soundLock;

}  // namespace

SoundSystemState& GetSoundSystemState() {
  static SoundSystemState state;
  return state;
}

void CreateSoundLock() {
  SoundSystemState& state = GetSoundSystemState();
  // lockMade makes a repeated create or delete do nothing.
  if (state.lockMade) return;
  InitializeCriticalSection(&soundLock);
  state.lockMade = 1;
}

void DeleteSoundLock() {
  SoundSystemState& state = GetSoundSystemState();
  if (!state.lockMade) return;
  DeleteCriticalSection(&soundLock);
  state.lockMade = 0;
}

void EnterSoundLock() { EnterCriticalSection(&soundLock); }

void LeaveSoundLock() { LeaveCriticalSection(&soundLock); }

bool TryEnterSoundLock() { return TryEnterCriticalSection(&soundLock) != 0; }
