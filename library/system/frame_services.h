// The services the message pass runs for the rooms above the system (the
// sound refills, the music, the movie overlays): start-up registers them in
// the order they run, and shut-down clears the list. The pass runs them
// before its own input and network services.
#ifndef OMBREL_SYSTEM_FRAME_SERVICES_H
#define OMBREL_SYSTEM_FRAME_SERVICES_H

using FrameService = int (*)();

// When a service runs: at the end of every pass, and also on each round a
// pass waits while the application is in the background.
enum FrameServiceTimes : int {
  kEveryPass = 1,
  kWhileInactive = 2,
};

constexpr int kFrameServiceLimit = 8;

// -1 when the list is full.
int RegisterFrameService(FrameService service, int times);
void ClearFrameServices();
// Runs, in the order registered, the services registered for any of times.
void RunFrameServices(int times);
int FrameServiceCount();

#endif
