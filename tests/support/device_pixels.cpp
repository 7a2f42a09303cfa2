/*
 * Reads pixels back from the Direct3D device and makes a graph from raw pixels. ReadTargetArea
 * locks the draw screen through the library and copies its rows. ReadPieceLevel opens one mip
 * level of a texture piece and hands it to CopyLocked. A default-pool level goes first through a
 * system-memory surface.
 */
#include "support/device_pixels.h"

#include <windows.h>
#include <d3d9.h>

#include <cstring>

#include "direct3d9/device_services.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/graph_creation.h"
#include "graphics/graph_handles.h"

std::vector<uint32_t> ReadTargetArea(const IntRect& rect) {
  std::vector<uint32_t> pixels;
  GraphImage view = {};
  // Four bytes are read per pixel and the top byte is dropped.
  if (LockDrawScreenPixels(&rect, &view) != 0) return pixels;
  for (int y = 0; y < rect.bottom - rect.top; ++y) {
    const auto* row = static_cast<const uint8_t*>(view.pixels) + y * view.pitch;
    for (int x = 0; x < rect.right - rect.left; ++x) {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      pixels.push_back(v & 0x00FFFFFF);
    }
  }
  UnlockDrawScreenPixels();
  return pixels;
}

uint32_t ReadTargetPixel(int x, int y) {
  const std::vector<uint32_t> one = ReadTargetArea({x, y, x + 1, y + 1});
  // A real read always has its top byte masked to zero, so the fallback cannot be mistaken for a
  // pixel.
  return one.empty() ? 0xFF000000 : one[0];
}

namespace {

// Returns 0 for formats that are not block-compressed.
int BlockBytes(D3DFORMAT format) {
  if (format == D3DFMT_DXT1) return 8;
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
      format == D3DFMT_DXT5)
    return 16;
  return 0;
}

// Any format not listed is counted as four bytes.
int PixelBytes(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
      return 2;
    default:
      return 4;
  }
}

std::vector<uint8_t> CopyLocked(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc,
                                int* width, int* height, int* rowBytes) {
  std::vector<uint8_t> out;
  D3DLOCKED_RECT locked = {};
  if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) < 0) return out;
  const int block = BlockBytes(desc.Format);
  // A 10×10 DXT1 level gives 3 rows of 3·8 = 24 bytes. Pitch padding beyond rowBytes is dropped.
  const int rows = block ? (desc.Height + 3) / 4 : desc.Height;
  *rowBytes = block ? (desc.Width + 3) / 4 * block : desc.Width * PixelBytes(desc.Format);
  *width = desc.Width;
  *height = desc.Height;
  for (int y = 0; y < rows; ++y) {
    const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
    out.insert(out.end(), row, row + *rowBytes);
  }
  surface->UnlockRect();
  return out;
}

}  // namespace

std::vector<uint8_t> ReadPieceLevel(const GraphTexturePiece& piece, int level, int* width,
                                    int* height, int* rowBytes) {
  // A staging texture, when present, is read instead of the piece's own.
  auto* texture = reinterpret_cast<IDirect3DTexture9*>(piece.stagingTexture ? piece.stagingTexture
                                                                       : piece.texture);
  std::vector<uint8_t> out;
  IDirect3DSurface9* surface = nullptr;
  if (!texture || texture->GetSurfaceLevel(level, &surface) < 0) return out;
  D3DSURFACE_DESC desc = {};
  surface->GetDesc(&desc);
  if (desc.Pool != D3DPOOL_DEFAULT) {
    out = CopyLocked(surface, desc, width, height, rowBytes);
  } else {
    // A render target is read through a copy in system memory.
    IDirect3DDevice9* device = GetDirect3DState().device;
    IDirect3DSurface9* copy = nullptr;
    if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                            D3DPOOL_SYSTEMMEM, &copy, nullptr) >= 0) {
      if (device->GetRenderTargetData(surface, copy) >= 0) {
        D3DSURFACE_DESC copyDesc = {};
        copy->GetDesc(&copyDesc);
        out = CopyLocked(copy, copyDesc, width, height, rowBytes);
      }
      copy->Release();
    }
  }
  surface->Release();
  return out;
}

std::vector<uint32_t> ReadPieceLevel32(const GraphTexturePiece& piece, int level, int* width,
                                       int* height) {
  int rowBytes = 0;
  const std::vector<uint8_t> bytes = ReadPieceLevel(piece, level, width, height, &rowBytes);
  // Bytes beyond a multiple of four are dropped.
  std::vector<uint32_t> out(bytes.size() / 4);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

int CreateGraphFromPixels(const PixelBuffer& pixels, const ColorFormat& format) {
  GraphImage image = {};
  image.format = format;
  image.width = pixels.width;
  image.height = pixels.height;
  image.pitch = pixels.pitch;
  // The image points at the buffer's bytes rather than owning them.
  image.pixels = const_cast<uint8_t*>(pixels.data());
  return CreateGraphFromGraphImagePair(&image, nullptr, 0, 0, 0);
}
