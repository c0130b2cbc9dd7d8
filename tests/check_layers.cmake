# The layering of src/: each library may include its own headers and those
# of the libraries below it, never one beside it or above it. Run as
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
# it lists every include that breaks the rule and fails when there is one.
cmake_policy(SET CMP0057 NEW)

# Bottom up; libraries on one line sit beside each other. The terminal sits
# beside the phases: the console draws on it through an interface of its own
# (console/display.h), and only the driver opens it.
set(layers
  "platform"
  "dos"
  "store"
  "shared"
  "console"
  "failure"
  "wildcat;logscan;report;terminal"
  "driver"
)

# Pairs kept apart although their floors would allow it: the phases show
# nothing themselves (the scan shows its spinner through
# shared/scan_progress.h), so none of them includes the console.
set(apart "wildcat:console" "logscan:console" "report:console")

set(rank 0)
foreach(layer IN LISTS layers)
  foreach(library IN ITEMS ${layer})
    set(rank_${library} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(broken 0)
file(GLOB libraries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(library IN LISTS libraries)
  if(NOT IS_DIRECTORY "${SOURCE_DIR}/${library}")
    continue()
  endif()
  if(NOT DEFINED rank_${library})
    message(SEND_ERROR "src/${library} has no place in the layers of tests/check_layers.cmake")
    set(broken 1)
    continue()
  endif()
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${library}/*.h" "${SOURCE_DIR}/${library}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^/\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^/\"]+)/.*" "\\1" used "${line}")
      if(used STREQUAL library)
        continue()
      endif()
      if(NOT DEFINED rank_${used} OR NOT rank_${used} LESS rank_${library}
         OR "${library}:${used}" IN_LIST apart)
        file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${source}")
        message(SEND_ERROR "${shown}: src/${library} may not include ${used}/: ${line}")
        set(broken 1)
      endif()
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "the libraries in src/ include across their layers")
endif()
message(STATUS "layers hold")
