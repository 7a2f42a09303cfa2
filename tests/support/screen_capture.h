// Reading back what a test drew: the software back screen pixel by pixel,
// whatever the current renderer holds through the screen lock, and pictures
// written for a test to load or for a person to look at.
#ifndef OMBREL_TESTS_SUPPORT_SCREEN_CAPTURE_H
#define OMBREL_TESTS_SUPPORT_SCREEN_CAPTURE_H

#include <stdint.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct Rgb {
  int red, green, blue;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c);

// A pixel of the software renderer's 32-bit back screen.
Rgb ScreenPixel(int x, int y);

// An RGB PNG file whose pixels the function gives.
void WritePngFile(const std::string& path, int width, int height,
                  const std::function<Rgb(int, int)>& pixel);

using Frame = std::vector<uint32_t>;  // 0x00RRGGBB, row-major

// The top-left width x height pixels of the draw target, through the screen
// lock, so either renderer can be read, each channel widened to 8 bits from
// the target's format; all 0xFF000000 when the lock fails.
Frame ReadDrawTarget(int width, int height);
// The same for a 32-bit target, each pixel's four bytes as they are (its
// alpha byte too).
Frame ReadDrawTargetArgb(int width, int height);

// The frame as a PNG under the build's artefact folder.
void WriteFrameArtifact(const std::string& name, const Frame& frame, int width, int height);

// What a device context shows in the given rectangle, as 0x00RRGGBB: a
// window's client area (its own DC) or the display (the desktop's DC).
Frame CaptureDc(void* dc, int left, int top, int width, int height);
// The largest difference of one colour channel between two 0x00RRGGBB pixels.
int MostChannelDifference(uint32_t a, uint32_t b);

#endif
