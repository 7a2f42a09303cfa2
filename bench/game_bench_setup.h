// What the game's entry sets after start-up for its frames, for the
// benchmarks that run them: the default font and the repository's data.
#ifndef OMBREL_BENCH_GAME_BENCH_SETUP_H
#define OMBREL_BENCH_GAME_BENCH_SETUP_H

#include <string>

#include "GameSettings.h"
#include "Ombrel.h"

inline void SetUpGameFrames() {
  SetDefaultFontSize(11);
  SetDefaultFontThickness(1);
  SetDefaultFontSpacing(-1);
  SetDefaultFontFace("ＭＳ ゴシック", -1);
  SetGameDataFolder(std::string("Z:") + SOURCE_DIR + "\\data");
}

#endif
