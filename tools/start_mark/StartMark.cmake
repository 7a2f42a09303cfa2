# Every program the project builds starts at the start mark's entry (see
# start_mark.c), the game that ships included: tools/wine-run.sh and the tests
# that start programs themselves read its mark to know whether a failed start
# ever reached the program. Included after every folder has made its targets.
add_library(start_mark OBJECT ${CMAKE_CURRENT_LIST_DIR}/start_mark.c)

function(ombrel_mark_starts target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:start_mark>)
  get_target_property(windows ${target} WIN32_EXECUTABLE)
  if(windows)
    target_link_options(${target} PRIVATE -Wl,-e,ombrel_start_mark_windows)
  else()
    target_link_options(${target} PRIVATE -Wl,-e,ombrel_start_mark_console)
  endif()
endfunction()

function(ombrel_mark_starts_in directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      ombrel_mark_starts(${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    ombrel_mark_starts_in(${subdirectory})
  endforeach()
endfunction()

ombrel_mark_starts_in(${CMAKE_SOURCE_DIR})
