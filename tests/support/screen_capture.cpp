#include "support/screen_capture.h"

#include <png.h>

#include <cstdlib>
#include <cstring>

#include "Ombrel.h"
#include "direct3d9/device_services.h"
#include "graphics/screen_images.h"
#include "software_renderer/soft_image.h"
#include "support/file_fixtures.h"
#include "support/image_fixtures.h"

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

Rgb ScreenPixel(int x, int y) {
  const SOFTIMG* screen = GetPrimaryScreenSoftImg();
  uint32_t v;
  std::memcpy(&v, screen->pixels + y * screen->body->pitch + x * 4, 4);
  return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
          static_cast<int>(v & 0xFF)};
}

void WritePngFile(const std::string& path, int width, int height,
                  const std::function<Rgb(int, int)>& pixel) {
  PngFixture png;
  png.width = width;
  png.height = height;
  png.colorType = 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      png.rows.push_back(static_cast<uint8_t>(c.red));
      png.rows.push_back(static_cast<uint8_t>(c.green));
      png.rows.push_back(static_cast<uint8_t>(c.blue));
    }
  }
  WriteFileBytes(path, EncodePng(png));
}

Frame ReadDrawTarget(int width, int height) {
  Frame frame(width * height, 0xFF000000);
  GraphImage view = {};
  const IntRect whole = {0, 0, width, height};
  if (LockDrawScreenPixels(&whole, &view) != 0) return frame;
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(view.pixels) + y * view.pitch;
    for (int x = 0; x < width; ++x) {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      frame[y * width + x] = v & 0x00FFFFFF;
    }
  }
  UnlockDrawScreenPixels();
  return frame;
}

void WriteFrameArtifact(const std::string& name, const Frame& frame, int width, int height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  Frame opaque(frame);
  for (uint32_t& p : opaque) p |= 0xFF000000;
  png_image_write_to_file(&image, (std::string(TEST_ARTIFACT_DIR) + "/" + name).c_str(), 0,
                          opaque.data(), width * 4, nullptr);
}

int MostChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                           static_cast<int>((b >> shift) & 0xFF));
    if (d > most) most = d;
  }
  return most;
}
