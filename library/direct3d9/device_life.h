// The steps of the device's life that only the device layer calls: creation
// of the Direct3D object, the device, its Z buffer and the objects made with
// it, and their release.
#ifndef OMBREL_DIRECT3D9_DEVICE_LIFE_H
#define OMBREL_DIRECT3D9_DEVICE_LIFE_H

#include <windows.h>
#include <d3d9.h>
#include <stdint.h>

class DeviceOps;

// The calls of the device in Direct3DState.
DeviceOps* GetDirect3DDeviceOps();

// Not window mode, Vista or later, and a windowed stand-in for the display
// mode asked for: the display mode is switched and the device made windowed.
bool IsWindowedFullScreen();

// What the device's presentation parameters are made from.
struct PresentSetup {
  bool windowMode;
  bool windowedFullScreen;
  D3DFORMAT desktopFormat;  // adapter 0's display mode
  bool r5g6b5Modes;         // the adapter lists R5G6B5 display modes
  int width;
  int height;
  int colorBits;
  int refreshRate;
  int multiSampleType;  // as asked for, before the multisample probe
  int multiSampleQuality;
  bool presentWaitsVSync;
  HWND window;
};
// Window mode takes the desktop's format; otherwise 16 colour bits give
// R5G6B5 (X1R5G5B5 when the adapter lists no R5G6B5 mode) and 32 give
// X8R8G8B8, windowed in windowed full screen, else with the refresh rate
// and the display mode for the Ex device. -1 after a log line for other
// colour bits outside window mode.
int FillPresentParameters(const PresentSetup& setup, D3DPRESENT_PARAMETERS* parameters,
                          D3DDISPLAYMODEEX* fullScreenMode);

int CreateDirect3DObject();
int CreateDirect3DDevice();
int CreateZBuffer();
int RecreateSubBackBuffer();

// Measures whether locking the back buffer beats copying it and sets
// backBufferLockChosen; never fails.
void ProbeBackBufferLock();
// The probe's decision from its last pass, logged: 1 when the lock took
// less time than the copy; 0 also when either could not be measured (-1).
int ChooseBackBufferLock(int64_t lockTime, int64_t copyTime);

int CreatePackShaders();
int ReleasePackShaders();
// How many pack shaders exist on the device (2 while the pair is in use).
int CountPackDeviceShaders();
int CreateVertexDeclarations();
int ReleaseVertexDeclarations();
// How many declarations exist (55 after creation).
int CountVertexDeclarations();
int CreateMaxBrightnessVolumeTexture();

#endif
