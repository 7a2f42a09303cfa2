// The Direct3D side of the Theora decoder: the off-screen YUV surface that a
// hardware graph can show a frame from.
#include "direct3d9/device_textures.h"
#include "direct3d9/direct3d_state.h"
#include "sound/theora_decoder.h"
#include "sound/yuv_to_rgb.h"

namespace {

// The formats are tried in this order. The first one the device makes a plain surface for is kept,
// and its code goes into yuvFourCC so that the packer writes that layout.
constexpr uint32_t kSurfaceFourCCs[] = {kFourCCYV12, kFourCCYUY2, kFourCCUYVY};
constexpr int kLockTries = 3;

}  // namespace

void ReleaseTheoraYUVSurface(TheoraDecoder* decoder) { ReleaseDeviceObject(decoder->yuvSurface); }

// Any old surface is released and yuvFourCC cleared first, so a failed or hardware-less call
// leaves no surface and a zero code. Running without a hardware device returns 0 with no surface.
// Only when every format is refused does it return -1.
int CreateTheoraYUVSurface(TheoraDecoder* decoder) {
  ReleaseTheoraYUVSurface(decoder);
  decoder->yuvFourCC = 0;
  const Direct3DState& d3d = GetDirect3DState();
  if (!d3d.hardwareActive || !d3d.device) return 0;
  for (const uint32_t fourCC : kSurfaceFourCCs) {
    DeviceSurface* surface = CreateDevicePlainSurface(decoder->pictureWidth, decoder->pictureHeight,
                                             static_cast<int>(fourCC), 0);
    if (surface) {
      decoder->yuvSurface = surface;
      decoder->yuvFourCC = fourCC;
      return 0;
    }
  }
  return -1;
}

// Returns 1 when the frame was packed into the surface. It returns 0 when there is no surface,
// when every lock attempt failed, or when the picture's origin lies outside the decoded frame.
int CopyTheoraFrameToSurface(TheoraDecoder* decoder, const TheoraFrameSlot& slot) {
  DeviceLockedPixels locked{};
  bool isLocked = false;
  // A surface lost with the device is made again and tried once more.
  for (int attempt = 0; attempt < kLockTries && decoder->yuvSurface; ++attempt) {
    if (LockDeviceSurface(decoder->yuvSurface, &locked) == 0) {
      isLocked = true;
      break;
    }
    // A rebuild that yields no surface ends the loop through its null test.
    CreateTheoraYUVSurface(decoder);
  }
  if (!isLocked) return 0;
  const YuvPlanes planes{slot.y,           slot.u,           slot.v,          slot.yWidth,
                         slot.yHeight,     slot.yStride,     slot.chromaWidth, slot.chromaHeight,
                         slot.chromaStride};
  // The copy is clipped to what the frame holds past the picture's origin. For example, a yWidth
  // of 640, a pictureLeft of 16 and a pictureWidth of 640 give a reachX of 624 and a width of 624.
  const int reachX = slot.yWidth - decoder->pictureLeft;
  const int reachY = slot.yHeight - decoder->pictureTop;
  const int width = reachX < decoder->pictureWidth ? reachX : decoder->pictureWidth;
  const int height = reachY < decoder->pictureHeight ? reachY : decoder->pictureHeight;
  const bool copied =
      width > 0 && height > 0 &&
      PackYuvRegionToSurface(planes, decoder->pictureLeft, decoder->pictureTop,
                             decoder->yuvFourCC, locked.pixels, locked.pitch, width, height);
  // The surface is unlocked whether or not the packing succeeded.
  UnlockDeviceSurface(decoder->yuvSurface);
  return copied ? 1 : 0;
}
