// The table of calls is reached as the C interface of d3d9.h lays it out,
// which names each entry.
#define CINTERFACE
#include "support/refusing_device_call.h"

#include <windows.h>
#include <d3d9.h>

#include <cstring>

namespace {

HRESULT WINAPI RefuseOffscreenPlainSurface(IDirect3DDevice9*, UINT, UINT, D3DFORMAT, D3DPOOL,
                                           IDirect3DSurface9** surface, HANDLE*) {
  if (surface) *surface = nullptr;
  return D3DERR_OUTOFVIDEOMEMORY;
}

HRESULT WINAPI RefuseUpdateSurface(IDirect3DDevice9*, IDirect3DSurface9*, const RECT*,
                                   IDirect3DSurface9*, const POINT*) {
  return D3DERR_INVALIDCALL;
}

}  // namespace

RefusingDeviceCall::RefusingDeviceCall(void* device, bool ex, Call call) : device_(device) {
  auto* object = static_cast<IDirect3DDevice9*>(device);
  ownTable_ = object->lpVtbl;
  // The Ex table begins with the plain one.
  table_.resize(ex ? sizeof(struct IDirect3DDevice9ExVtbl) : sizeof(struct IDirect3DDevice9Vtbl));
  std::memcpy(table_.data(), ownTable_, table_.size());
  auto* calls = reinterpret_cast<struct IDirect3DDevice9Vtbl*>(table_.data());
  if (call == kCreateOffscreenPlainSurface)
    calls->CreateOffscreenPlainSurface = RefuseOffscreenPlainSurface;
  if (call == kUpdateSurface) calls->UpdateSurface = RefuseUpdateSurface;
  object->lpVtbl = calls;
}

RefusingDeviceCall::~RefusingDeviceCall() {
  static_cast<IDirect3DDevice9*>(device_)->lpVtbl =
      static_cast<struct IDirect3DDevice9Vtbl*>(ownTable_);
}
