# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model).
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GRPAUDIT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GRPAUDIT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GRPAUDIT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GRPAUDIT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GRPAUDIT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One .exe that needs no DLL beyond Windows' own: the GCC runtime, libstdc++
# and winpthreads are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests and their discovery run the cross-built programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
