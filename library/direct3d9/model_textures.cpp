/*
 * Builds the images behind model textures: it decodes colour and alpha bytes, turns a height image
 * into a normal map, resizes images to power-of-two sizes within the device's limits, and fills a
 * grey ramp graph. LoadModelTextureImage runs the steps in order (decode, optional white fill,
 * optional normal map, then fitting) and frees both outputs on any failure.
 */
#include <math.h>
#include <string.h>

#include "direct3d9/core_inputs.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/model_system.h"

namespace {

// Gives the smallest power of two that is at least size, capped at limit: size 300 with limit 1024
// gives 512, and size 1500 gives 2048, which is cut to 1024.
int FitPowerOfTwo(int size, int limit) {
  int fitted = 1;
  while (fitted < size) fitted <<= 1;
  return fitted > limit ? limit : fitted;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Scales an image whose size is not a power of two to the next one (within
// half the device's maximum) and turns it when asked.
int FitTextureImage(GraphImage* image, int rotate) {
  // Both sides are refitted once either side is not a power of two, so a side that already is one
  // may still be cut to half the maximum. On allocation failure the image is left untouched.
  if (!IsPowerOfTwo(image->width) || !IsPowerOfTwo(image->height)) {
    const DeviceCapsInfo& caps = GetDirect3DState().caps;
    // With maxTextureWidth 2048 the limit is 1024; a reported width of 0 or 1 gives a limit of 1.
    int width = FitPowerOfTwo(image->width, caps.maxTextureWidth > 1 ? caps.maxTextureWidth / 2 : 1);
    int height =
        FitPowerOfTwo(image->height, caps.maxTextureHeight > 1 ? caps.maxTextureHeight / 2 : 1);
    GraphImage scaled = {};
    if (AllocGraphImage(width, height, &image->format, &scaled) != 0) return -1;
    StretchCopyGraphImage(0, 0, image->width, image->height, image, 0, 0, width, height, &scaled, 1);
    FreeGraphImage(image);
    *image = scaled;
  }
  // Turning applies whether or not the image was scaled.
  if (rotate) RotateGraphImage180(image);
  return 0;
}

}  // namespace

int FillGradationGraph(int graph) {
  GraphImage image = {};
  if (AllocGraphImageXRGB8(256, 8, &image) != 0) return -1;
  for (int y = 0; y < 8; ++y) {
    uint8_t* row = static_cast<uint8_t*>(image.pixels) + y * image.pitch;
    for (int x = 0; x < 256; ++x) {
      // Column x gets x in each of the three colour bytes, so 0x80 becomes 0x808080 and the 256
      // columns run from black to white.
      uint32_t grey = static_cast<uint32_t>(x) * 0x010101u;
      memcpy(row + x * 4, &grey, 4);
    }
  }
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  int enabled = 0;
  int color = hooks.getGraphTransColor(&enabled);
  // The transparent colour is disabled during the update, so no grey step is keyed out, and then
  // restored.
  hooks.setGraphTransColor(color, 0);
  hooks.updateGraphFromGraphImage(&image, graph);
  hooks.setGraphTransColor(color, enabled);
  FreeGraphImage(&image);
  return graph;
}

int MakeNormalMapFromHeight(GraphImage* image, float bumpStrength) {
  // The strength is kept at 1e-6 or more, so the normal's z, which is s squared, never falls to
  // zero.
  float s = bumpStrength < 1e-6f ? 1e-6f : bumpStrength;
  GraphImage normal = {};
  if (AllocGraphImageXRGB8(image->width, image->height, &normal) != 0) return -1;
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      int h, hr, hd, g, b, a;
      GetGraphImagePixel(image, x, y, &h, &g, &b, &a);
      // Only the first channel is read as height. Neighbours wrap around the edges, and the other
      // channels are read but unused.
      GetGraphImagePixel(image, (x + 1) % image->width, y, &hr, &g, &b, &a);
      GetGraphImagePixel(image, x, (y + 1) % image->height, &hd, &g, &b, &a);
      float du = (hr - h) / 255.0f, dv = (hd - h) / 255.0f;
      Vector3 n;
      MakeUnitVector(&n, -s * du, -s * dv, s * s);
      // Each component maps from -1..1 to 0..255: a flat area gives n = (0, 0, 1) and the pixel
      // (127, 127, 255).
      SetGraphImagePixel(&normal, x, y, static_cast<int>((n.x + 1.0f) * 127.5f),
                         static_cast<int>((n.y + 1.0f) * 127.5f),
                         static_cast<int>((n.z + 1.0f) * 127.5f), 0);
    }
  // The height image is freed and replaced by the normal map.
  FreeGraphImage(image);
  *image = normal;
  return 0;
}

int LoadModelTextureImage(GraphImage* color, GraphImage* alpha, const void* colorBytes,
                          int colorSize, const void* alphaBytes, int alphaSize, int bumpFlag,
                          float bumpStrength, int rotateFlag) {
  *color = GraphImage{};
  *alpha = GraphImage{};
  // Both outputs are zeroed first, so this can free both whichever step failed.
  auto fail = [&]() {
    FreeGraphImage(color);
    FreeGraphImage(alpha);
    return -1;
  };
  if (colorBytes && ReadGraphImage(nullptr, colorBytes, colorSize, 1, color, 0) != 0) return fail();
  if (alphaBytes && ReadGraphImage(nullptr, alphaBytes, alphaSize, 1, alpha, 0) != 0) return fail();
  if (!colorBytes) {
    // With no colour bytes, a fully white colour image the size of the alpha image is used
    // instead; with neither kind of bytes, loading fails.
    if (!alphaBytes || AllocGraphImageXRGB8(alpha->width, alpha->height, color) != 0) return fail();
    for (int y = 0; y < color->height; ++y)
      memset(static_cast<uint8_t*>(color->pixels) + y * color->pitch, 0xFF, color->width * 4);
  }
  // The normal map is made before fitting, from the image at its decoded size.
  if (bumpFlag && MakeNormalMapFromHeight(color, bumpStrength) != 0) return fail();
  if (colorBytes && FitTextureImage(color, rotateFlag) != 0) return fail();
  if (alphaBytes && FitTextureImage(alpha, rotateFlag) != 0) return fail();
  return 0;
}
