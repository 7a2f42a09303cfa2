# Reads every source under a library tree and fails, naming the file and the
# line, where a room other than direct3d9 reaches the device's interfaces: a
# call of a method of the device, a texture or a surface, a use of their
# interface types, or an include that brings their declarations (the
# platform's d3d9 headers, or a direct3d9 header that includes them). The
# rooms above hold device objects as opaque pointers and pass them to the
# back end's functions; without the declarations no call can compile.
# The back end's own table of the device's methods (DeviceOps,
# direct3d9/device_ops.h) compiles anywhere, so the check reads its method
# names from that header and names a call of one, or a hold of the table,
# outside direct3d9; and it names a write to the back end's state cache
# (DeviceStateCache) there, through GetDeviceStateCache() or a name bound
# to it, since a cache that others write no longer says what the device holds.
# It reads text line by line, not code, so it cannot see: a write through
# memset (of the record or of a field); a whole-record assignment
# ("cache = saved;", "GetDeviceStateCache() = saved;"); a reference bound to
# a field and written through ("int& dirty = cache.blendDirty; dirty = 1;");
# a field's address passed on ("Set(&cache.textureDirty);"); the table held
# under a name without its type ("auto ops = GetDeviceOps();", though each
# call of a method through it is still named).
#   cmake -DLIBRARY_DIR=path -P check_device_calls.cmake
if(NOT LIBRARY_DIR)
  message(FATAL_ERROR "usage: cmake -DLIBRARY_DIR=path -P check_device_calls.cmake")
endif()

set(backend direct3d9)
# Methods of IDirect3DDevice9, IDirect3DBaseTexture9, IDirect3DTexture9,
# IDirect3DResource9 and IDirect3DSurface9, less the few that the back end's
# own call table (DeviceOps, device_ops.h) declares under the same name.
set(methods
  TestCooperativeLevel GetAvailableTextureMem EvictManagedResources GetDirect3D GetDeviceCaps
  GetDisplayMode GetCreationParameters SetCursorProperties SetCursorPosition
  CreateAdditionalSwapChain GetSwapChain GetNumberOfSwapChains GetBackBuffer GetRasterStatus
  SetDialogBoxMode SetGammaRamp GetGammaRamp CreateTexture CreateVolumeTexture CreateCubeTexture
  CreateVertexBuffer CreateIndexBuffer CreateRenderTarget CreateDepthStencilSurface UpdateSurface
  UpdateTexture GetRenderTargetData GetFrontBufferData StretchRect ColorFill
  CreateOffscreenPlainSurface GetRenderTarget SetDepthStencilSurface GetDepthStencilSurface
  GetTransform MultiplyTransform GetViewport GetLight GetLightEnable SetClipPlane GetClipPlane
  GetRenderState CreateStateBlock BeginStateBlock EndStateBlock SetClipStatus GetClipStatus
  GetTexture GetTextureStageState GetSamplerState ValidateDevice SetPaletteEntries
  GetPaletteEntries SetCurrentTexturePalette GetCurrentTexturePalette GetScissorRect
  SetSoftwareVertexProcessing GetSoftwareVertexProcessing SetNPatchMode GetNPatchMode
  DrawPrimitive DrawIndexedPrimitive ProcessVertices CreateVertexDeclaration
  SetVertexDeclaration GetVertexDeclaration GetFVF CreateVertexShader GetVertexShader
  SetVertexShaderConstantI GetVertexShaderConstantF GetVertexShaderConstantI
  GetVertexShaderConstantB SetStreamSource GetStreamSource SetStreamSourceFreq
  GetStreamSourceFreq SetIndices GetIndices CreatePixelShader GetPixelShader
  SetPixelShaderConstantI SetPixelShaderConstantB GetPixelShaderConstantF
  GetPixelShaderConstantI GetPixelShaderConstantB DrawRectPatch DrawTriPatch DeletePatch
  CreateQuery
  SetLOD GetLOD GetLevelCount SetAutoGenFilterType GetAutoGenFilterType GenerateMipSubLevels
  GetLevelDesc GetSurfaceLevel LockRect UnlockRect AddDirtyRect
  SetPrivateData GetPrivateData FreePrivateData SetPriority GetPriority PreLoad
  GetContainer GetDC ReleaseDC)
list(JOIN methods "|" method_pattern)

# The methods of the back end's device-operation table, as its header declares them.
set(ops_header "${LIBRARY_DIR}/${backend}/device_ops.h")
if(NOT EXISTS "${ops_header}")
  message(FATAL_ERROR "no ${backend}/device_ops.h under ${LIBRARY_DIR}: the table's methods are unknown")
endif()
file(STRINGS "${ops_header}" ops_lines REGEX "virtual[^(]*[ \t*&][A-Za-z_][A-Za-z0-9_]*[ \t]*\\(")
set(ops_methods)
foreach(line IN LISTS ops_lines)
  if(line MATCHES "virtual[^(]*[ \t*&]([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(" AND
     NOT CMAKE_MATCH_1 STREQUAL "DeviceOps")
    list(APPEND ops_methods "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT ops_methods)
  message(FATAL_ERROR "${ops_header} declares no method")
endif()
list(JOIN ops_methods "|" ops_method_pattern)
set(ops_call_pattern "(->|\\.)[ \t]*(${ops_method_pattern})[ \t]*\\(")
# A pointer or reference to the table; GetDeviceOps() alone only asks whether a device exists.
set(ops_hold_pattern "(^|[^A-Za-z0-9_])DeviceOps[ \t]*[*&]")

# The cache's fields as written: subscripts read as parentheses (see read_lines).
# (CMake's expressions hold at most nine groups.)
set(field "(\\.|->)[ \t]*[A-Za-z_][A-Za-z0-9_]*")
set(member_chain "[ \t]*${field}([ \t]*\\.[ \t]*[A-Za-z_][A-Za-z0-9_]*|\\([^()]*\\))*")
set(assignment "[ \t]*([-+*/%&|^]?=[^=]|<<=|>>=|[-+*/%&|^]?=$|\\+\\+|--)")
set(cache_getter "GetDeviceStateCache[ \t]*\\([ \t]*\\)")
set(call_pattern "(->|\\.)[ \t]*(${method_pattern})[ \t]*\\(")
set(type_pattern
  "IDirect3D(Device9|Device9Ex|BaseTexture9|Texture9|CubeTexture9|VolumeTexture9|Surface9|Volume9|Resource9)")
set(platform_header_pattern "^[ \t]*#[ \t]*include[ \t]*<(d3d9|d3d9types|d3d9caps|d3dx9[a-z]*)\\.h>")

# Split by hand: file(STRINGS) drops empty lines and the count would drift.
function(read_lines path out)
  file(READ "${path}" text)
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${LIBRARY_DIR}" "${LIBRARY_DIR}/*.h" "${LIBRARY_DIR}/*.cpp"
     "${LIBRARY_DIR}/*.inl")
list(SORT sources)

# The back end's headers that bring the platform's declarations with them.
set(declaring_headers)
foreach(source IN LISTS sources)
  if(source MATCHES "^${backend}/.*\\.h$")
    read_lines("${LIBRARY_DIR}/${source}" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "${platform_header_pattern}")
        list(APPEND declaring_headers "${source}")
        break()
      endif()
    endforeach()
  endif()
endforeach()

set(faults 0)
set(checked 0)
foreach(source IN LISTS sources)
  if(source MATCHES "^${backend}/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  read_lines("${LIBRARY_DIR}/${source}" lines)
  # The names this file binds to the cache: "DeviceStateCache& cache = ...".
  set(cache_names)
  foreach(line IN LISTS lines)
    if(line MATCHES "DeviceStateCache[ \t]*[&*][ \t]*([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND cache_names "${CMAKE_MATCH_1}")
    elseif(line MATCHES "[&*][ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*&?[ \t]*${cache_getter}")
      list(APPEND cache_names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES cache_names)
  set(cache_write_pattern "${cache_getter}${member_chain}${assignment}")
  set(cache_increment_pattern "(\\+\\+|--)[ \t]*${cache_getter}${member_chain}")
  if(cache_names)
    list(JOIN cache_names "|" names)
    set(cache_write_pattern
        "(${cache_getter}|(^|[^A-Za-z0-9_.>])(${names}))${member_chain}${assignment}")
    set(cache_increment_pattern
        "(\\+\\+|--)[ \t]*(${cache_getter}|(${names}))${member_chain}")
  endif()
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # What a comment says is no call.
    string(REGEX REPLACE "//.*$" "" code "${line}")
    set(fault "")
    if(code MATCHES "${platform_header_pattern}")
      set(fault "includes <${CMAKE_MATCH_1}.h>, the device's declarations")
    elseif(code MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(target "${CMAKE_MATCH_1}")
      list(FIND declaring_headers "${target}" found)
      if(NOT found EQUAL -1)
        set(fault "includes ${target}, which brings the device's declarations")
      endif()
    elseif(code MATCHES "${call_pattern}")
      set(fault "calls ${CMAKE_MATCH_2} of a device object itself")
    elseif(code MATCHES "${type_pattern}")
      set(fault "names the device interface ${CMAKE_MATCH_0}")
    elseif(code MATCHES "${ops_call_pattern}")
      set(fault "calls ${CMAKE_MATCH_2} through the device-operation table")
    elseif(code MATCHES "${ops_hold_pattern}")
      set(fault "holds the device-operation table")
    else()
      set(write "")
      if(code MATCHES "${cache_write_pattern}")
        set(write "${CMAKE_MATCH_0}")
      elseif(code MATCHES "${cache_increment_pattern}")
        set(write "${CMAKE_MATCH_0}")
      endif()
      if(write)
        string(REGEX MATCH "${field}" member "${write}")
        string(REGEX REPLACE "^(\\.|->)[ \t]*" "" member "${member}")
        set(fault "writes ${member} of the device state cache")
      endif()
    endif()
    if(fault)
      message(SEND_ERROR "${source}:${number}: ${fault}; only ${backend} may")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} place(s) outside ${backend} reach the device's interfaces")
endif()
# A wrong folder would otherwise pass for a clean one.
if(checked EQUAL 0)
  message(FATAL_ERROR "no source found outside ${backend} under ${LIBRARY_DIR}")
endif()
message(STATUS "${checked} sources outside ${backend} in ${LIBRARY_DIR}: none reaches the device's interfaces")
