# Reads every include under a library tree and fails, naming the file and the
# line, on one that points up the stack of rooms. A room may include its own
# headers, the public header and the rooms below it, never one above.
#   cmake -DLIBRARY_DIR=path -P check_layers.cmake
if(NOT LIBRARY_DIR)
  message(FATAL_ERROR "usage: cmake -DLIBRARY_DIR=path -P check_layers.cmake")
endif()

# Bottom to top; keep in step with the README's section on the stack.
set(rooms system software_renderer direct3d9 graphics sound startup)

function(room_rank room out)
  list(FIND rooms "${room}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${LIBRARY_DIR}" "${LIBRARY_DIR}/*.h" "${LIBRARY_DIR}/*.cpp"
     "${LIBRARY_DIR}/*.inl")
list(SORT sources)
set(faults 0)
set(checked 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" room "${source}")
  if(room STREQUAL source)
    continue()  # the public header beside the rooms includes no room
  endif()
  room_rank("${room}" rank)
  if(rank EQUAL -1)
    message(SEND_ERROR "${source}: the room ${room} is not in the stack")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  # Split by hand: file(STRINGS) drops empty lines and the count would drift.
  file(READ "${LIBRARY_DIR}/${source}" text)
  # Brackets would join list items; they never matter to an include line.
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(target "${CMAKE_MATCH_1}")
    math(EXPR checked "${checked} + 1")
    string(REGEX REPLACE "^(\\.\\./)+" "" target "${target}")
    if(NOT target MATCHES "/")
      continue()  # a header of the same room, or the public header
    endif()
    string(REGEX MATCH "^[^/]+" included "${target}")
    room_rank("${included}" included_rank)
    if(included_rank GREATER rank)
      message(SEND_ERROR "${source}:${number}: ${room} includes ${target}, from ${included} above it")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) point up the stack")
endif()
# A wrong folder would otherwise pass for a clean one.
if(checked EQUAL 0)
  message(FATAL_ERROR "no include found under ${LIBRARY_DIR}")
endif()
message(STATUS "${checked} includes in ${LIBRARY_DIR}: none points up the stack")
