// The mask's half on the device: after a primitive drew into the mask screen
// texture, its rectangle is drawn back onto the target through the mask image
// texture's alpha. The mask code hands over its textures and settings as
// values; every device state, draw and cache field it needs is set here.
#ifndef OMBREL_DIRECT3D9_MASK_DRAW_BACK_H
#define OMBREL_DIRECT3D9_MASK_DRAW_BACK_H

#include "Ombrel.h"
#include "direct3d9/device_textures.h"

struct MaskDrawBack {
  DeviceSurface* target;         // the surface the masked draw was meant for
  DeviceTexture* screenTexture;  // what the draw landed on
  DeviceSurface* screenSurface;  // its level 0, render target again afterwards
  DeviceTexture* imageTexture;   // the mask bytes as alpha
  int textureWidth;     // of both textures
  int textureHeight;
  int reverse;       // 0: an alpha of 0 lets drawing through; 1: a nonzero alpha does
  IntRect drawArea;  // the viewport while drawing back and afterwards
};

// Draws r (clipped and not empty) of the screen texture onto the target
// where the image texture's alpha lets it through, then makes the screen
// surface the render target again; 0, or -1 without a device.
int DrawMaskBackByDevice(const MaskDrawBack& back, const IntRect& r);

// Makes the surface render target 0 with the viewport on the draw area; 0,
// or -1 without a device.
int SetDeviceRenderTargetOnArea(DeviceSurface* surface, const IntRect& drawArea);

#endif
