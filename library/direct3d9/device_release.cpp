/*
 * Tears down the Direct3D 9 device and the objects made with it, and drops and remakes device
 * objects around a device re-creation. TerminateDirect3D releases in order: model buffers,
 * declarations and pack shaders, then the surfaces, the swap chain and the volume texture, the
 * device, the Direct3D object and the DirectDraw object, and last the DLL. ReleaseDeviceResources
 * and RestoreDeviceResources form a pair. The first releases graph textures and each table
 * record's object but keeps the records, and the second rebuilds the objects from those records.
 */
#include <windows.h>
#include <d3d9.h>

#include "Ombrel.h"
#include "direct3d9/buffer_handles.h"
#include "direct3d9/core_inputs.h"
#include "direct3d9/device_life.h"
#include "direct3d9/device_ops.h"
#include "direct3d9/device_services.h"
#include "direct3d9/device_state_cache.h"
#include "direct3d9/direct3d_state.h"
#include "direct3d9/model_system.h"

namespace {

// Releases only a set pointer and always nulls it, so repeating the call is harmless.
template <typename T>
void ReleaseInterface(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Visits the occupied slots below endIndex; empty slots hold null and are skipped. Each record is
// cast to the type the caller names.
template <typename Record, typename Visit>
void ForEachRecord(HandleTable& table, Visit visit) {
  for (int slot = 0; slot < table.endIndex; ++slot)
    if (table.records[slot]) visit(static_cast<Record*>(table.records[slot]));
}

}  // namespace

int TerminateDirect3D() {
  Direct3DState& state = GetDirect3DState();
  const DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  ReleaseModelBuffers();
  ReleaseVertexDeclarations();
  ReleasePackShaders();
  // A true full-screen device gives the display back itself.
  if (!IsWindowMode() && (!state.hardwareActive || IsWindowedFullScreen()))
    hooks.restoreDesktopDisplayMode();
  ReleaseInterface(state.zBuffer);
  ReleaseInterface(state.subBackBuffer);
  ReleaseInterface(state.backBuffer);
  ReleaseInterface(state.swapChain);
  ReleaseInterface(state.maxBrightnessVolumeTexture);
  if (state.device) {
    AppendLog("Direct3DDevice9 の解放 3\n");
    // The device's calls are removed before the device goes, so every "without a device" test sees
    // null from here on.
    InstallDeviceOps(nullptr);
    ReleaseInterface(state.device);
    state.inScene = 0;
    // Clears the cache's pointers to the released device's objects, so no later setter matches a
    // stale pointer.
    ForgetDeviceObjects();
  }
  // Second names of released objects must not outlive them.
  state.deviceEx = nullptr;
  ReleaseInterface(state.direct3D);
  state.direct3DEx = nullptr;
  hooks.releaseDirectDrawObject();
  // The DLL is freed only after every interface obtained from it has been released.
  if (state.d3d9Module) {
    AppendLog("Direct3D9 DLL の解放 4\n");
    FreeLibrary(state.d3d9Module);
    state.d3d9Module = nullptr;
  }
  hooks.freeDisplayModeList();
  return 0;
}

// Only the objects are released; the records stay in their tables so RestoreDeviceResources can
// remake them.
int ReleaseDeviceResources() {
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  hooks.releaseAllGraphTextures();
  auto releaseBuffer = [](BufferRecord* record) {
    if (record->object) record->object->Release();
    record->object = nullptr;
  };
  ForEachRecord<BufferRecord>(GetVertexBufferTable(), releaseBuffer);
  ForEachRecord<BufferRecord>(GetIndexBufferTable(), releaseBuffer);
  ForEachRecord<ShaderRecord>(GetShaderTable(), [](ShaderRecord* record) {
    if (record->object) record->object->Release();
    record->object = nullptr;
  });
  return 0;
}

// Graph textures come back first, then vertex buffers, index buffers and shaders, each from its
// own record. It returns 0 whatever the individual re-creations do.
int RestoreDeviceResources() {
  DeviceCoreHooks& hooks = GetDeviceCoreInputs().hooks;
  hooks.createAllGraphTextures();
  ForEachRecord<BufferRecord>(GetVertexBufferTable(),
                              [](BufferRecord* record) { RecreateVertexBufferObject(record); });
  ForEachRecord<BufferRecord>(GetIndexBufferTable(),
                              [](BufferRecord* record) { RecreateIndexBufferObject(record); });
  ForEachRecord<ShaderRecord>(GetShaderTable(),
                              [](ShaderRecord* record) { RecreateShaderObject(record); });
  return 0;
}
