#include "startup/subsystem_links.h"

#include "sound/movie_graphs.h"
#include "sound/sound_services.h"
#include "system/frame_services.h"
#include "system/system_info.h"

namespace {

int RunSoundRefills() {
  if (GetProcessorCount() <= 1) {
    ProcessStreamSounds();
    ProcessSoftSoundPlayers();
  }
  return 0;
}

void RegisterLibraryFrameServices() {
  ClearFrameServices();
  RegisterFrameService(RunSoundRefills, kEveryPass | kWhileInactive);
  RegisterFrameService(ProcessMusicPlayState, kEveryPass);
  // Overlays follow the window on every frame, not only while it idles.
  RegisterFrameService(UpdateMovieOverlays, kEveryPass | kWhileInactive);
}

}  // namespace

void LinkSubsystems() {
  LinkGraphMovies();
  RegisterLibraryFrameServices();
}

void UnlinkSubsystems() { ClearFrameServices(); }
