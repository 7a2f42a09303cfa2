/*
 * Windows versions of the sound code's waits: one message pass and a sleep.
 */
#include "sound/sound_platform.h"

#include <windows.h>

#include "system/message_pump.h"

int RunSoundMessagePass() { return PumpMessagesCore() != 0 ? 1 : 0; }

void SleepSoundThread(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

