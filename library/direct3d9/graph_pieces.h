// The device-side pieces of a hardware graph: the textures its original is
// cut into and the part of each that a graph covers. The graphics core lays
// them out; the device back ends turn them into vertices, given a graph as
// a DeviceGraph.
#ifndef OMBREL_DIRECT3D9_GRAPH_PIECES_H
#define OMBREL_DIRECT3D9_GRAPH_PIECES_H

#include <stdint.h>

#include "direct3d9/device_textures.h"

// One texture of a hardware original: the original is cut into a grid of
// textures no larger than the device accepts.
struct GraphTexturePiece {
  DeviceTexture* texture;         // in the device's pool
  DeviceTexture* stagingTexture;  // in system memory, the upload's source
  DeviceSurface* surface;         // level 0 of texture
  DeviceSurface* targetSurface;   // released only for draw-valid originals
  int32_t x;             // the piece's place in the original
  int32_t y;
  int32_t usedWidth;  // the image's extent inside the texture
  int32_t usedHeight;
  int32_t textureWidth;
  int32_t textureHeight;
};

// The part of one texture piece that a graph covers, with the corners the
// device back ends turn into vertices.
struct GraphDrawPiece {
  int32_t destX;  // offset inside the graph
  int32_t destY;
  int32_t sourceX;  // offset inside the texture
  int32_t sourceY;
  int32_t width;
  int32_t height;
  float corners[4][4];  // top-left, top-right, bottom-left, bottom-right: x, y, u, v
  // 1 when the corner lies on or above the graph's diagonal from bottom-left
  // to top-right.
  uint8_t cornerFlags[4];
  GraphTexturePiece* texturePiece;
};

// What a graph draw takes of a graph.
struct DeviceGraph {
  int width;
  int height;
  // The eight flag bytes of the graph's image (byte 1 alpha channel, byte 7
  // colour key); null when the graph has no image.
  const uint8_t* imageFlags;
  // The graphics core's image behind the pieces, null for none: the device
  // only hands it back to the core to bring the textures up to date.
  void* image;
  int pieceCount;
  const GraphDrawPiece* pieces;
};

#endif
