/*
 * Starts the Direct3D 9 hardware renderer. It loads d3d9.dll, makes the Direct3D object (the Ex
 * version when available) and fills present parameters from the core's screen. It then creates the
 * device with mixed vertex processing, falling back to software, reads the device caps, picks the
 * Z buffer and texture formats, and creates the Z buffer. InitializeDirect3D runs these steps in
 * that order; when any step fails, it releases what was made and carries on without hardware. All
 * results go into the shared Direct3DState, and the device's DeviceOps table is installed only
 * while a device exists.
 */
#include <windows.h>
#include <d3d9.h>

#include "Ombrel.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/device_handles.h"
#include "direct3d9/device_life.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_services.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/primitive_draw.h"
#include "direct3d9/vertex_batch.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/surface_formats.h"
#include "system/os_version.h"
#include "system/system_info.h"
#include "system/system_state.h"
#include "system/window_mode.h"

namespace {

// Releases and nulls the pointer, so a released interface is never used or released twice through
// it.
template <typename T>
void ReleaseInterface(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Rounds up to a power of two: 640 gives 1024 and 480 gives 512, while 1 or less gives 1.
int SmallestPowerOfTwo(int value) {
  int size = 1;
  while (size < value) size <<= 1;
  return size;
}

// Answers the format chooser's questions for the chosen adapter's HAL device, checked against the
// current screen format.
class DeviceFormatProbe final : public FormatProbe {
 public:
  explicit DeviceFormatProbe(Direct3DState& state) : state_(state) {}
  bool AcceptsTexture(int format) override { return Check(0, format); }
  bool AcceptsRenderTarget(int format) override { return Check(D3DUSAGE_RENDERTARGET, format); }
  // Uses the screen format both as the adapter format and as the render-target format the depth
  // format must match.
  bool AcceptsDepth(int format) override {
    D3DFORMAT screen = static_cast<D3DFORMAT>(state_.screenFormat);
    return SUCCEEDED(state_.direct3D->CheckDepthStencilMatch(
        ChosenAdapter(state_), D3DDEVTYPE_HAL, screen, screen, static_cast<D3DFORMAT>(format)));
  }

 private:
  // Checks the format as a texture resource, either plain (usage 0) or as a render target.
  bool Check(DWORD usage, int format) {
    return SUCCEEDED(state_.direct3D->CheckDeviceFormat(
        ChosenAdapter(state_), D3DDEVTYPE_HAL, static_cast<D3DFORMAT>(state_.screenFormat), usage,
        D3DRTYPE_TEXTURE, static_cast<D3DFORMAT>(format)));
  }
  Direct3DState& state_;
};

// Lowers the multisample type until the device accepts it for both the
// back buffer and the Z format; off when none is accepted.
void ProbeMultiSample(Direct3DState& state, D3DPRESENT_PARAMETERS& parameters) {
  IDirect3D9* d3d = state.direct3D;
  BOOL windowed = IsWindowMode() ? TRUE : FALSE;
  int type = state.multiSampleType;
  DWORD colorLevels = 0, depthLevels = 0;
  // First lowers the type until the back buffer format accepts it, keeping its quality level count
  // in colorLevels.
  while (type > 0 && FAILED(d3d->CheckDeviceMultiSampleType(
                         0, D3DDEVTYPE_HAL, parameters.BackBufferFormat, windowed,
                         static_cast<D3DMULTISAMPLE_TYPE>(type), &colorLevels)))
    --type;
  // Then continues lowering from that type until the D16 format accepts it too. For example, if 8
  // is asked for, the back buffer accepts 4 and D16 accepts 2, the result is 2.
  while (type > 0 && FAILED(d3d->CheckDeviceMultiSampleType(
                         0, D3DDEVTYPE_HAL, D3DFMT_D16, windowed,
                         static_cast<D3DMULTISAMPLE_TYPE>(type), &depthLevels)))
    --type;
  // Clears both the state and the parameters, so the Z buffer and sub back buffer made later use
  // no multisampling either.
  if (type <= 0) {
    state.multiSampleType = state.multiSampleQuality = 0;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    return;
  }
  // Clamps the quality below the smaller level count. With 4 and 2 levels, an asked quality of 5
  // becomes 1.
  DWORD levels = colorLevels < depthLevels ? colorLevels : depthLevels;
  DWORD quality = static_cast<DWORD>(state.multiSampleQuality);
  if (levels - 1 < quality) quality = levels - 1;
  state.multiSampleType = type;
  state.multiSampleQuality = static_cast<int>(quality);
  parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(type);
  parameters.MultiSampleQuality = quality;
}

// Takes a snapshot of everything FillPresentParameters needs. r5g6b5Modes is true when the adapter
// lists any R5G6B5 mode, and it picks the 16-bit format.
PresentSetup CurrentPresentSetup(const Direct3DState& state, D3DFORMAT desktopFormat) {
  const DeviceScreen screen = ReadDeviceScreen();
  PresentSetup setup = {};
  setup.windowMode = IsWindowMode() != 0;
  setup.windowedFullScreen = IsWindowedFullScreen();
  setup.desktopFormat = desktopFormat;
  setup.r5g6b5Modes =
      state.direct3D->GetAdapterModeCount(ChosenAdapter(state), D3DFMT_R5G6B5) != 0;
  setup.width = screen.width;
  setup.height = screen.height;
  setup.colorBits = screen.colorBits;
  setup.refreshRate = screen.refreshRate;
  setup.multiSampleType = state.multiSampleType;
  setup.multiSampleQuality = state.multiSampleQuality;
  setup.presentWaitsVSync = GetDeviceCoreInputs().presentWaitsVSync != 0;
  setup.window = GetMainWindow();
  return setup;
}

// The Ex path fills state.deviceEx and the plain path fills state.device; the caller copies
// deviceEx into device afterwards.
HRESULT CreateDeviceOnce(Direct3DState& state, DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                         D3DDISPLAYMODEEX* fullScreenMode) {
  HWND window = GetMainWindow();
  if (state.direct3DEx) {
    AppendLog("IDirect3DDevice9Ex オブジェクトを取得します.... ");
    return state.direct3DEx->CreateDeviceEx(ChosenAdapter(state), D3DDEVTYPE_HAL, window, flags,
                                            parameters, fullScreenMode, &state.deviceEx);
  }
  AppendLog("IDirect3DDevice9 オブジェクトを取得します.... ");
  return state.direct3D->CreateDevice(ChosenAdapter(state), D3DDEVTYPE_HAL, window, flags,
                                      parameters, &state.device);
}

void LogCapabilities(const Direct3DState& state) {
  AppendLogFormat("最大テクスチャサイズ　幅:%d 高さ:%d", state.caps.maxTextureWidth,
                  state.caps.maxTextureHeight);
  AppendLogFormat("テクスチャステージテンポラリレジスタ：%s",
                  state.tssTempRegister ? "使用可" : "使用不可");
  AppendLogFormat("減算合成のハードウェア対応：%s", state.nativeBlendOp ? "ネイティブ" : "エミュレート");
  AppendLogFormat("頂点シェーダーバージョンコード：%x", state.caps.vertexShaderVersion & 0xFFFF);
  AppendLogFormat("ピクセルシェーダーバージョンコード：%x", state.caps.pixelShaderVersion & 0xFFFF);
}

// A zero maximum texture width or height is read as 256. The shader 2.0 flags also require the
// mixed vertex processing chosen at creation. maxTextureSize is the smaller side, so 4096 x 2048
// gives 2048.
void ReadDeviceCaps(Direct3DState& state) {
  D3DCAPS9 caps = {};
  state.device->GetDeviceCaps(&caps);
  DeviceCapsInfo& info = state.caps;
  info.maxTextureWidth = caps.MaxTextureWidth ? static_cast<int>(caps.MaxTextureWidth) : 256;
  info.maxTextureHeight = caps.MaxTextureHeight ? static_cast<int>(caps.MaxTextureHeight) : 256;
  info.primitiveMiscCaps = caps.PrimitiveMiscCaps;
  info.vertexShaderVersion = caps.VertexShaderVersion;
  info.pixelShaderVersion = caps.PixelShaderVersion;
  state.tssTempRegister = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_TSSARGTEMP) ? 1 : 0;
  state.nativeBlendOp = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) ? 1 : 0;
  state.vertexShader20 =
      state.mixedVertexProcessing && (caps.VertexShaderVersion & 0xFFFF) >= 0x200 ? 1 : 0;
  state.pixelShader20 =
      state.mixedVertexProcessing && (caps.PixelShaderVersion & 0xFFFF) >= 0x200 ? 1 : 0;
  state.squareTexturesOnly = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) ? 1 : 0;
  state.maxTextureSize =
      info.maxTextureWidth < info.maxTextureHeight ? info.maxTextureWidth : info.maxTextureHeight;
}

// The background colour is masked to 24 bits, so alpha is 0. The loop clears four times and
// presents after the first three, leaving the last clear in the back buffer for the first frame.
void ClearAndPresentStart(Direct3DState& state) {
  const SystemSettings& settings = GetSystemState().settings;
  D3DCOLOR background = D3DCOLOR_XRGB(settings.backgroundRed & 0xFF,
                                      settings.backgroundGreen & 0xFF,
                                      settings.backgroundBlue & 0xFF) & 0x00FFFFFF;
  for (int i = 0; i < 4; ++i) {
    state.device->Clear(0, nullptr, D3DCLEAR_TARGET, background, 1.0f, 0);
    if (i < 3) state.device->Present(nullptr, nullptr, GetMainWindow(), nullptr);
  }
}

}  // namespace

// Window mode keeps the desktop format and ignores colorBits. Other modes need 16 or 32 bits, or
// the call fails with -1. Windowed full screen stops before the refresh rate and display mode,
// because its device is created windowed. Only true full screen fills fullScreenMode.
int FillPresentParameters(const PresentSetup& setup, D3DPRESENT_PARAMETERS* parameters,
                          D3DDISPLAYMODEEX* fullScreenMode) {
  *parameters = {};
  *fullScreenMode = {};
  parameters->BackBufferWidth = setup.width;
  parameters->BackBufferHeight = setup.height;
  parameters->BackBufferCount = 1;
  // The choice follows the multisample type asked for, before the probe.
  parameters->SwapEffect =
      setup.multiSampleType == 0 ? D3DSWAPEFFECT_COPY : D3DSWAPEFFECT_DISCARD;
  parameters->Flags = setup.multiSampleType == 0 ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
  parameters->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(setup.multiSampleType);
  parameters->MultiSampleQuality = setup.multiSampleQuality;
  parameters->hDeviceWindow = setup.window;
  parameters->EnableAutoDepthStencil = FALSE;
  parameters->PresentationInterval =
      setup.presentWaitsVSync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  parameters->BackBufferFormat = setup.desktopFormat;
  parameters->Windowed = setup.windowMode || setup.windowedFullScreen ? TRUE : FALSE;
  if (setup.windowMode) return 0;
  if (setup.colorBits == 16) {
    // A 16-bit screen takes R5G6B5 when the adapter has such modes, else X1R5G5B5.
    parameters->BackBufferFormat = setup.r5g6b5Modes ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
  } else if (setup.colorBits == 32) {
    parameters->BackBufferFormat = D3DFMT_X8R8G8B8;
  } else {
    AppendLog("非対応のバックバッファービット深度が指定されました\n");
    return -1;
  }
  if (setup.windowedFullScreen) return 0;
  parameters->FullScreen_RefreshRateInHz = setup.refreshRate;
  fullScreenMode->Size = sizeof *fullScreenMode;
  fullScreenMode->Width = setup.width;
  fullScreenMode->Height = setup.height;
  fullScreenMode->RefreshRate = setup.refreshRate;
  fullScreenMode->Format = parameters->BackBufferFormat;
  fullScreenMode->ScanLineOrdering = D3DSCANLINEORDERING_PROGRESSIVE;
  return 0;
}

// Only applies on Vista or later and outside window mode, and only when a window rectangle is set
// or the 320 x 240 emulation is asked for or active.
bool IsWindowedFullScreen() {
  if (IsWindowMode() || GetOsVersionCode() < kOsWindowsVista) return false;
  const DeviceScreen screen = ReadDeviceScreen();
  return screen.windowRectSet || screen.emulationRequested || screen.emulationActive;
}

// Prefers the Ex object, found through GetProcAddress, unless plainObjectOnly is set; the Ex
// object then also serves as direct3D. direct3DEx is only cleared, not released, because it is the
// same object as direct3D.
int CreateDirect3DObject() {
  Direct3DState& state = GetDirect3DState();
  ReleaseInterface(state.direct3D);
  state.direct3DEx = nullptr;
  AppendLog("IDirect3D9Ex オブジェクトを取得します.... ");
  using CreateEx = HRESULT(WINAPI*)(UINT, IDirect3D9Ex**);
  auto createEx = reinterpret_cast<CreateEx>(
      reinterpret_cast<void*>(GetProcAddress(state.d3d9Module, "Direct3DCreate9Ex")));
  if (createEx && !state.plainObjectOnly && createEx(D3D_SDK_VERSION, &state.direct3DEx) == S_OK)
    state.direct3D = state.direct3DEx;
  else
    state.direct3DEx = nullptr;
  if (!state.direct3D) {
    AppendLog("IDirect3D9 オブジェクトを取得します.... ");
    using Create = IDirect3D9*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(state.d3d9Module, "Direct3DCreate9")));
    // A missing export or a null object leaves direct3D null and returns -1.
    if (!create) {
      AppendLog("Direct3DCreate9 APIのアドレス取得に失敗しました\n");
      return -1;
    }
    state.direct3D = create(D3D_SDK_VERSION);
    if (!state.direct3D) {
      AppendLog("IDirect3D9 オブジェクトの取得に失敗しました\n");
      return -1;
    }
  }
  AppendLog("成功\n");
  return 0;
}

int CreateDirect3DDevice() {
  Direct3DState& state = GetDirect3DState();
  const DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  if (!state.direct3D) return -1;
  // Uninstalls the ops before the release, so nothing forwards to a released device.
  if (state.device) {
    AppendLog("Direct3DDevice9 の解放 1\n");
    InstallDeviceOps(nullptr);
    ReleaseInterface(state.device);
    state.deviceEx = nullptr;
    state.inScene = 0;
  }

  // The desktop mode of adapter 0 gives the back buffer format in window mode and the screen depth
  // below.
  D3DDISPLAYMODE desktop = {};
  state.direct3D->GetAdapterDisplayMode(0, &desktop);
  const PresentSetup setup = CurrentPresentSetup(state, desktop.Format);
  D3DPRESENT_PARAMETERS parameters = {};
  D3DDISPLAYMODEEX fullScreenMode = {};
  if (FillPresentParameters(setup, &parameters, &fullScreenMode) != 0) return -1;
  D3DDISPLAYMODEEX* fullScreenModeArg = parameters.Windowed ? nullptr : &fullScreenMode;
  // X8R8G8B8 makes the screen 32-bit, and the formats from R5G6B5 to A1R5G5B5 make it 16-bit; any
  // other format leaves the core's depth as it was.
  if (setup.windowMode) {
    // The screen takes the desktop's depth.
    if (desktop.Format == D3DFMT_X8R8G8B8)
      hooks.setScreenColorBits(32);
    else if (desktop.Format >= D3DFMT_R5G6B5 && desktop.Format <= D3DFMT_A1R5G5B5)
      hooks.setScreenColorBits(16);
    EnableDwmComposition(state.disableDwm ? 0 : 1);
  } else if (!setup.windowedFullScreen) {
    EnableDwmComposition(0);
    if (GetSystemState().dlls.dwmapi.DwmEnableComposition)
      AppendLog("Desktop Window Manager を無効にしました\n");
  }
  if (state.multiSampleType != 0) {
    ProbeMultiSample(state, parameters);
  } else {
    // A device without multisampling takes no quality level but 0.
    state.multiSampleQuality = 0;
    parameters.MultiSampleQuality = 0;
  }

  // A device of an earlier start may still be named here; it was released.
  state.deviceEx = nullptr;
  DWORD extraFlags = 0;
  if (state.useMultiThread) extraFlags |= D3DCREATE_MULTITHREADED;
  if (GetSystemState().settings.fpuPreserve) extraFlags |= D3DCREATE_FPU_PRESERVE;
  HRESULT hr = E_FAIL;
  // Unless software processing is forced, mixed processing is chosen only when both the vertex and
  // pixel shader versions are at least 2.0; otherwise the first attempt is already software.
  if (state.forceSoftwareVertexProcessing != 1) {
    D3DCAPS9 caps = {};
    state.direct3D->GetDeviceCaps(ChosenAdapter(state), D3DDEVTYPE_HAL, &caps);
    state.mixedVertexProcessing = (caps.VertexShaderVersion & 0xFFFF) >= 0x200 &&
                                  (caps.PixelShaderVersion & 0xFFFF) >= 0x200;
    DWORD flags = state.mixedVertexProcessing ? D3DCREATE_MIXED_VERTEXPROCESSING
                                              : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    hr = CreateDeviceOnce(state, flags | extraFlags, &parameters, fullScreenModeArg);
    if (SUCCEEDED(hr)) AppendLog("ハードウエア頂点演算を使用します\n");
  }
  // A failed or skipped first attempt retries with software processing and records that mixed
  // processing is off, which the buffer Recreate functions and the shader 2.0 flags read.
  if (FAILED(hr)) {
    state.mixedVertexProcessing = 0;
    hr = CreateDeviceOnce(state, D3DCREATE_SOFTWARE_VERTEXPROCESSING | extraFlags, &parameters,
                          fullScreenModeArg);
    if (FAILED(hr)) {
      AppendLog(state.direct3DEx ? "Direct3DDevice9Ex の作成に失敗しました\n"
                                 : "Direct3DDevice9 の作成に失敗しました\n");
      return -1;
    }
    AppendLog("ソフトウエア頂点演算を使用します\n");
  }
  // An Ex device is also the plain device, and a frame latency of 1 keeps the CPU at most one
  // frame ahead.
  if (state.deviceEx) {
    state.device = state.deviceEx;
    state.deviceEx->SetMaximumFrameLatency(1);
  }
  // The ops must be installed before anything draws, and the VSync measurement needs the new
  // device.
  InstallDeviceOps(GetDirect3DDeviceOps());
  hooks.measureVSyncInterval();

  // Clears the cached shaders, declaration and FVF, so the first set after creation reaches the
  // new device instead of matching a stale pointer.
  DeviceStateCache& cache = GetDeviceStateCache();
  cache.vertexShader = nullptr;
  cache.pixelShader = nullptr;
  cache.vertexDeclaration = nullptr;
  cache.fvf = 0;
  cache.shaderWord1 = cache.shaderWord2 = 0;
  state.device->SetRenderState(D3DRS_ZENABLE, TRUE);
  ClearAndPresentStart(state);
  state.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &state.backBuffer);
  state.device->GetSwapChain(0, &state.swapChain);
  AppendLog("成功\n");

  // Must run after device creation, because the shader flags depend on mixedVertexProcessing
  // decided above.
  ReadDeviceCaps(state);
  // A value that matches neither flag, so the first set reaches the device.
  cache.diffuseFromVertex = cache.specularFromVertex = 255;

  D3DADAPTER_IDENTIFIER9 identifier = {};
  state.direct3D->GetAdapterIdentifier(0, 0, &identifier);
  AppendLogFormat("Driver:%s  Description:%s", identifier.Driver, identifier.Description);

  D3DSURFACE_DESC backDesc = {};
  if (state.backBuffer) state.backBuffer->GetDesc(&backDesc);
  // Without a back buffer the zeroed description gives a format of 0.
  state.screenFormat = backDesc.Format;
  LogScreenFormat(state.screenFormat);
  DeviceFormatProbe probe(state);
  // A Z format of 0 means no depth format was accepted. That failure and a failed texture-format
  // choice return -1 with the device still held; InitializeDirect3D releases it.
  state.zBufferFormat = ChooseZBufferFormat(probe);
  if (state.zBufferFormat == 0) return -1;
  if (ChooseTextureFormats(probe, state.screenFormat, ReadDeviceScreen().colorBits == 32,
                           state.textureFormats) != 0)
    return -1;
  LogCapabilities(state);
  ProbeBackBufferLock();
  return 0;
}

// The Z buffer is sized to powers of two, so an 800 x 600 screen gets 1024 x 1024, and it uses the
// same multisample settings as the back buffer. It is made discardable, set on the device and
// cleared to depth 1.0.
int CreateZBuffer() {
  Direct3DState& state = GetDirect3DState();
  if (!state.device) return -1;
  ReleaseInterface(state.zBuffer);
  AppendLog("Ｚバッファを作成します.... ");
  const DeviceScreen screen = ReadDeviceScreen();
  state.zBufferWidth = SmallestPowerOfTwo(screen.width);
  state.zBufferHeight = SmallestPowerOfTwo(screen.height);
  HRESULT hr = state.device->CreateDepthStencilSurface(
      state.zBufferWidth, state.zBufferHeight, static_cast<D3DFORMAT>(state.zBufferFormat),
      static_cast<D3DMULTISAMPLE_TYPE>(state.multiSampleType), state.multiSampleQuality, TRUE,
      &state.zBuffer, nullptr);
  if (FAILED(hr)) {
    state.zBuffer = nullptr;
    AppendLog("Ｚバッファの作成に失敗しました\n");
    return -1;
  }
  state.device->SetDepthStencilSurface(state.zBuffer);
  state.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  AppendLog("成功\n");
  return 0;
}

// Made at the screen size and format with the back buffer's multisampling, and not lockable; a
// failure leaves it null.
int RecreateSubBackBuffer() {
  Direct3DState& state = GetDirect3DState();
  if (!state.device) return -1;
  ReleaseInterface(state.subBackBuffer);
  const DeviceScreen screen = ReadDeviceScreen();
  HRESULT hr = state.device->CreateRenderTarget(
      screen.width, screen.height, static_cast<D3DFORMAT>(state.screenFormat),
      static_cast<D3DMULTISAMPLE_TYPE>(state.multiSampleType), state.multiSampleQuality, FALSE,
      &state.subBackBuffer, nullptr);
  if (FAILED(hr)) {
    state.subBackBuffer = nullptr;
    AppendLog("サブバックバッファの作成に失敗しました\n");
    return -1;
  }
  return 0;
}

// Does nothing once the sub back buffer exists. Pending vertices are flushed and the scene ended
// before the copy, so the StretchRect carries everything drawn so far. forceResend is raised only
// around the target change, so the state cache cannot skip it, and is then put back.
int SwitchToSubBackBuffer() {
  Direct3DState& state = GetDirect3DState();
  if (state.subBackBuffer) return 0;
  FlushVertexBatch();
  EndDeviceScene();
  if (RecreateSubBackBuffer() != 0) return -1;
  state.device->StretchRect(state.backBuffer, nullptr, state.subBackBuffer, nullptr, D3DTEXF_NONE);
  DeviceStateCache& cache = GetDeviceStateCache();
  int force = cache.forceResend;
  cache.forceResend = 1;
  SetDeviceRenderTarget(AsHandle(state.subBackBuffer));
  cache.forceResend = force;
  return 0;
}

int InitializeDirect3D() {
  Direct3DState& state = GetDirect3DState();
  const DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  // Off before anything can fail: a restore runs this after the old device
  // was released, and a start that fails early must not leave the core
  // making device objects on a device that is gone.
  state.hardwareActive = 0;
  // The core is told the hardware renderer is off before anything can fail.
  hooks.setHardwareOn(0);
  state.d3d9Module = LoadLibraryA("d3d9.dll");
  if (!state.d3d9Module) {
    AppendLog("d3d9.dll の読み込みに失敗しました\n");
    return -1;
  }
  // A failed DirectDraw object frees the DLL again and returns -1.
  if (hooks.createDirectDrawObject() != 0) {
    AppendLog("Direct3D9 DLL の解放 3\n");
    FreeLibrary(state.d3d9Module);
    state.d3d9Module = nullptr;
    return -1;
  }
  if (!ReadDeviceScreen().hardwareRefused) {
    // Windowed full screen applies the display mode before the device is made; if that fails, no
    // device is attempted.
    bool attempt = !IsWindowedFullScreen() || hooks.applyDisplayMode() == 0;
    if (attempt && CreateDirect3DObject() == 0 && CreateDirect3DDevice() == 0 &&
        CreateZBuffer() == 0) {
      state.hardwareActive = 1;
      hooks.setHardwareOn(1);
      // The vertex declarations and the brightness volume texture are made only when shaders are
      // in use.
      CreatePackShaders();
      if (state.shadersInUse) {
        CreateVertexDeclarations();
        CreateMaxBrightnessVolumeTexture();
      }
      return 0;
    }
    // On any failure, everything made so far is released in reverse order, ops uninstalled first,
    // and start-up continues on the non-hardware path.
    ReleaseInterface(state.zBuffer);
    if (state.device) {
      AppendLog("Direct3DDevice9 の解放 2\n");
      InstallDeviceOps(nullptr);
      ReleaseInterface(state.device);
      state.deviceEx = nullptr;
      state.inScene = 0;
    }
    ReleaseInterface(state.direct3D);
    state.direct3DEx = nullptr;
  }
  // Without hardware, full screen still needs its display mode; a failure releases the DirectDraw
  // object and returns -1. Otherwise the call returns 0 with the hardware renderer left off.
  if (!IsWindowMode() && hooks.applyDisplayMode() != 0) {
    hooks.releaseDirectDrawObject();
    return -1;
  }
  hooks.measureVSyncInterval();
  return 0;
}
