// The tables of calls are reached as the C interface of d3d9.h lays them
// out, which names each entry.
#define CINTERFACE
#include "support/direct3d_spies.h"

#include <cstring>

namespace {

// Each spy's constructor overwrites these and its destructor clears the spy pointer, so only the
// latest object spy is live. objectCalls is typed as the Ex table, but CreateDeviceEx is only
// hooked, and so only reached, for an Ex object.
Direct3DObjectSpy* objectSpy = nullptr;
const IDirect3D9ExVtbl* objectCalls = nullptr;  // a plain object's table is its head
// The same pair for the device spy, used by every Spy* device hook to record and forward.
DeviceCallSpy* deviceSpy = nullptr;
const IDirect3DDevice9Vtbl* deviceCalls = nullptr;

// Never asks the real object. A format with no entry, or a type above its highestType, is reported
// as not available. levels is filled only when a pointer is given.
HRESULT WINAPI SpyCheckMultiSample(IDirect3D9*, UINT adapter, D3DDEVTYPE, D3DFORMAT format,
                                   BOOL windowed, D3DMULTISAMPLE_TYPE type, DWORD* levels) {
  objectSpy->checks.push_back({adapter, format, windowed, static_cast<int>(type)});
  const auto found = objectSpy->multiSample.find(format);
  if (found == objectSpy->multiSample.end() || static_cast<int>(type) > found->second.highestType)
    return D3DERR_NOTAVAILABLE;
  if (levels) *levels = found->second.levels;
  return D3D_OK;
}

// Forwards first, then on success replaces only the shader versions the spy holds as nonzero.
HRESULT WINAPI SpyObjectCaps(IDirect3D9* object, UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  const HRESULT hr = objectCalls->GetDeviceCaps(reinterpret_cast<IDirect3D9Ex*>(object), adapter,
                                                type, caps);
  if (SUCCEEDED(hr) && objectSpy->vertexShaderVersion)
    caps->VertexShaderVersion = objectSpy->vertexShaderVersion;
  if (SUCCEEDED(hr) && objectSpy->pixelShaderVersion)
    caps->PixelShaderVersion = objectSpy->pixelShaderVersion;
  return hr;
}

// Records a creation; true when it is one of those to refuse.
bool RefuseCreation(bool ex, DWORD flags, const D3DPRESENT_PARAMETERS* parameters,
                    bool fullScreenMode) {
  // parameters is copied at call time. Creations count from one, so with refusedCreations 2 the
  // first two fail and the third reaches the real object.
  objectSpy->creations.push_back({ex, flags, *parameters, fullScreenMode});
  return static_cast<int>(objectSpy->creations.size()) <= objectSpy->refusedCreations;
}

HRESULT WINAPI SpyCreateDevice(IDirect3D9* object, UINT adapter, D3DDEVTYPE type, HWND window,
                               DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                               IDirect3DDevice9** device) {
  if (RefuseCreation(false, flags, parameters, false)) {
    *device = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
  return objectCalls->CreateDevice(reinterpret_cast<IDirect3D9Ex*>(object), adapter, type, window,
                                   flags, parameters, device);
}

HRESULT WINAPI SpyCreateDeviceEx(IDirect3D9Ex* object, UINT adapter, D3DDEVTYPE type, HWND window,
                                 DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                                 D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** device) {
  if (RefuseCreation(true, flags, parameters, mode != nullptr)) {
    *device = nullptr;
    return D3DERR_NOTAVAILABLE;
  }
  return objectCalls->CreateDeviceEx(object, adapter, type, window, flags, parameters, mode,
                                     device);
}

// Records a device call; true when it is the one to refuse.
bool RecordDeviceCall(const char* name, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
  deviceSpy->calls.push_back({name, a, b, c, nullptr});
  // The count includes this call, so refusedAt is 1-based. With refusedAt 2, only the second
  // EndScene fails.
  return deviceSpy->refusedCall == name &&
         static_cast<int>(deviceSpy->Count(name)) == deviceSpy->refusedAt;
}

HRESULT WINAPI SpyOffscreenPlainSurface(IDirect3DDevice9* device, UINT width, UINT height,
                                        D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) {
  if (RecordDeviceCall("CreateOffscreenPlainSurface", width, height, pool)) {
    *surface = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return deviceCalls->CreateOffscreenPlainSurface(device, width, height, format, pool, surface,
                                                  shared);
}

HRESULT WINAPI SpyRenderTarget(IDirect3DDevice9* device, UINT width, UINT height,
                               D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample, DWORD quality,
                               BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) {
  if (RecordDeviceCall("CreateRenderTarget", width, height, lockable)) {
    *surface = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return deviceCalls->CreateRenderTarget(device, width, height, format, multiSample, quality,
                                         lockable, surface, shared);
}

HRESULT WINAPI SpyStretchRect(IDirect3DDevice9* device, IDirect3DSurface9* source,
                              const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) {
  if (RecordDeviceCall("StretchRect")) return D3DERR_INVALIDCALL;
  return deviceCalls->StretchRect(device, source, sourceRect, dest, destRect, filter);
}

HRESULT WINAPI SpyRenderTargetData(IDirect3DDevice9* device, IDirect3DSurface9* target,
                                   IDirect3DSurface9* dest) {
  if (RecordDeviceCall("GetRenderTargetData")) return D3DERR_INVALIDCALL;
  return deviceCalls->GetRenderTargetData(device, target, dest);
}

HRESULT WINAPI SpyEndScene(IDirect3DDevice9* device) {
  if (RecordDeviceCall("EndScene")) return D3DERR_INVALIDCALL;
  return deviceCalls->EndScene(device);
}

// Never forwarded; reports success unless refused.
HRESULT WINAPI SpyDialogBoxMode(IDirect3DDevice9*, BOOL enable) {
  if (RecordDeviceCall("SetDialogBoxMode", enable)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

}  // namespace

Direct3DObjectSpy::Direct3DObjectSpy(void* object, bool ex) : object_(object) {
  auto* plain = static_cast<IDirect3D9*>(object);
  // The original table pointer is kept both to forward through and to restore.
  ownTable_ = plain->lpVtbl;
  // The Ex table begins with the plain one.
  table_.resize(ex ? sizeof(struct IDirect3D9ExVtbl) : sizeof(struct IDirect3D9Vtbl));
  // The copy carries every real entry, so calls not replaced below still reach the real object.
  std::memcpy(table_.data(), ownTable_, table_.size());
  auto* calls = reinterpret_cast<struct IDirect3D9Vtbl*>(table_.data());
  calls->CheckDeviceMultiSampleType = SpyCheckMultiSample;
  calls->GetDeviceCaps = SpyObjectCaps;
  calls->CreateDevice = SpyCreateDevice;
  if (ex) reinterpret_cast<struct IDirect3D9ExVtbl*>(table_.data())->CreateDeviceEx = SpyCreateDeviceEx;
  objectSpy = this;
  objectCalls = static_cast<const IDirect3D9ExVtbl*>(ownTable_);
  // Swapped last, so a hooked call finds objectSpy and objectCalls already set.
  plain->lpVtbl = calls;
}

Direct3DObjectSpy::~Direct3DObjectSpy() {
  // The real table goes back before table_ is destroyed with the spy, so the object is not left
  // pointing at freed storage.
  static_cast<IDirect3D9*>(object_)->lpVtbl = static_cast<struct IDirect3D9Vtbl*>(ownTable_);
  objectSpy = nullptr;
}

// Hooks the device the same way; only the six entries assigned below are replaced.
DeviceCallSpy::DeviceCallSpy(void* device, bool ex) : device_(device) {
  auto* object = static_cast<IDirect3DDevice9*>(device);
  ownTable_ = object->lpVtbl;
  table_.resize(ex ? sizeof(struct IDirect3DDevice9ExVtbl) : sizeof(struct IDirect3DDevice9Vtbl));
  std::memcpy(table_.data(), ownTable_, table_.size());
  auto* calls = reinterpret_cast<struct IDirect3DDevice9Vtbl*>(table_.data());
  calls->CreateOffscreenPlainSurface = SpyOffscreenPlainSurface;
  calls->CreateRenderTarget = SpyRenderTarget;
  calls->StretchRect = SpyStretchRect;
  calls->GetRenderTargetData = SpyRenderTargetData;
  calls->EndScene = SpyEndScene;
  calls->SetDialogBoxMode = SpyDialogBoxMode;
  deviceSpy = this;
  deviceCalls = static_cast<const IDirect3DDevice9Vtbl*>(ownTable_);
  object->lpVtbl = calls;
}

DeviceCallSpy::~DeviceCallSpy() {
  static_cast<IDirect3DDevice9*>(device_)->lpVtbl =
      static_cast<struct IDirect3DDevice9Vtbl*>(ownTable_);
  deviceSpy = nullptr;
}

// Matches names exactly; RecordDeviceCall uses this to find the refusedAt-th call.
size_t DeviceCallSpy::Count(const std::string& name) const {
  size_t n = 0;
  for (const DeviceCall& call : calls) n += call.name == name;
  return n;
}

// Names in the order the calls were recorded, refused ones included.
std::vector<std::string> DeviceCallSpy::Names() const {
  std::vector<std::string> names;
  for (const DeviceCall& call : calls) names.push_back(call.name);
  return names;
}
