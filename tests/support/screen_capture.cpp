/*
 * Reads pixels for tests from the software screen, the locked draw target or a device context, and
 * writes them as PNG files. ReadDrawTarget widens each locked pixel's channels to 8 bits as
 * 0x00RRGGBB, ReadDrawTargetArgb keeps the value raw, and MostChannelDifference compares two such
 * values by their largest byte gap.
 */
#include "support/screen_capture.h"

#include <png.h>
#include <windows.h>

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
  // The pixel is 4 bytes at x * 4 in row y, read as red in bits 16-23, green 8-15 and blue 0-7.
  std::memcpy(&v, screen->pixels + y * screen->body->pitch + x * 4, 4);
  return {static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
          static_cast<int>(v & 0xFF)};
}

void WritePngFile(const std::string& path, int width, int height,
                  const std::function<Rgb(int, int)>& pixel) {
  PngFixture png;
  png.width = width;
  png.height = height;
  // Colour type 2 is PNG's RGB, three bytes per pixel, laid out row after row in rows.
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

namespace {

// A channel of the pixel widened to 8 bits, its top bits repeated below.
uint32_t Channel8(uint32_t pixel, uint32_t mask, int shift, int width) {
  const uint32_t value = (pixel & mask) >> shift;
  // A 5-bit value 22 gives (22 << 3) | (22 >> 2) = 176 | 5 = 181; an 8-bit value is unchanged and
  // a 10-bit one loses its low 2 bits.
  return width >= 8 ? value >> (width - 8) : (value << (8 - width)) | (value >> (2 * width - 8));
}

// Every pixel of the locked target as fn(its bytes as they are, its format).
template <typename Fn>
Frame ReadLocked(int width, int height, Fn fn) {
  // Opaque black fills the frame, and that fill is what a failed lock returns.
  Frame frame(width * height, 0xFF000000);
  GraphImage view = {};
  const IntRect whole = {0, 0, width, height};
  if (LockDrawScreenPixels(&whole, &view) != 0) return frame;
  for (int y = 0; y < height; ++y) {
    const auto* row = static_cast<const uint8_t*>(view.pixels) + y * view.pitch;
    for (int x = 0; x < width; ++x) {
      uint32_t v = 0;
      // Only bytesPerPixel bytes are copied into a zeroed v, so narrower formats leave its high
      // bytes 0.
      std::memcpy(&v, row + view.format.bytesPerPixel * x, view.format.bytesPerPixel);
      frame[y * width + x] = fn(v, view.format);
    }
  }
  UnlockDrawScreenPixels();
  return frame;
}

}  // namespace

Frame ReadDrawTarget(int width, int height) {
  return ReadLocked(width, height, [](uint32_t v, const ColorFormat& f) {
    return Channel8(v, f.redMask, f.redShift, f.redWidth) << 16 |
           Channel8(v, f.greenMask, f.greenShift, f.greenWidth) << 8 |
           Channel8(v, f.blueMask, f.blueShift, f.blueWidth);
  });
}

Frame ReadDrawTargetArgb(int width, int height) {
  return ReadLocked(width, height, [](uint32_t v, const ColorFormat&) { return v; });
}

void WriteFrameArtifact(const std::string& name, const Frame& frame, int width, int height) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_BGRA;
  Frame opaque(frame);
  // Alpha is forced to 255, so the file is opaque whatever the frame's top byte held.
  for (uint32_t& p : opaque) p |= 0xFF000000;
  png_image_write_to_file(&image, (std::string(TEST_ARTIFACT_DIR) + "/" + name).c_str(), 0,
                          opaque.data(), width * 4, nullptr);
}

Frame CaptureDc(void* dc, int left, int top, int width, int height) {
  HDC source = static_cast<HDC>(dc);
  HDC memory = CreateCompatibleDC(source);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 of bits is the top row, matching Frame's y
  // * width + x order.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
  // GdiFlush makes the BitBlt complete before bits is read.
  GdiFlush();
  Frame pixels(static_cast<size_t>(width) * height);
  std::memcpy(pixels.data(), bits, pixels.size() * 4);
  // The top byte is cleared so the frame holds 0x00RRGGBB values.
  for (uint32_t& p : pixels) p &= 0x00FFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return pixels;
}

int MostChannelDifference(uint32_t a, uint32_t b) {
  int most = 0;
  // Blue, green and red are compared and the top byte never is: 0x102030 against 0x102A2C gives 4,
  // 10 and 0, so 10.
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                           static_cast<int>((b >> shift) & 0xFF));
    if (d > most) most = d;
  }
  return most;
}
