/*
 * Keeps a fixed list of up to kFrameServiceLimit services, each with a mask of times, and
 * RunFrameServices calls every service whose mask shares a bit with the times asked for.
 */
#include "system/frame_services.h"

namespace {

struct FrameServiceEntry {
  FrameService service;
  int times;
};

FrameServiceEntry frameServices[kFrameServiceLimit] = {};
int frameServiceCount = 0;

}  // namespace

int RegisterFrameService(FrameService service, int times) {
  if (frameServiceCount == kFrameServiceLimit) return -1;
  frameServices[frameServiceCount++] = {service, times};
  return 0;
}

void ClearFrameServices() { frameServiceCount = 0; }

void RunFrameServices(int times) {
  for (int i = 0; i < frameServiceCount; ++i) {
    // A service registered with kEveryPass | kWhileInactive runs on both kinds of call. Its return
    // value is ignored.
    if (frameServices[i].times & times) frameServices[i].service();
  }
}

int FrameServiceCount() { return frameServiceCount; }
