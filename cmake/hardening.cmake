# The flags with which Debian builds its packages (dpkg-buildflags with
# hardening=+all on Debian 12): fortified string and memory functions, the
# strong stack protector, a position-independent executable whose
# relocations are read-only (RELRO) and bound at start (bind-now), and
# control-flow protection where the compiler has it. The sanitizer builds
# go without them: their runtimes intercept the same functions.
#
# Build paths are mapped away, so two builds of the same sources in two
# directories give the same program. The Windows program gets no time stamp
# in its header for the same reason.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(prefix_maps
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  # Later maps are tried first: a build directory inside the sources maps
  # to the same name wherever it lies.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_compile_options(${prefix_maps})

if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
  return()
endif()
if(GRPAUDIT_SANITIZE OR GRPAUDIT_SANITIZE_THREADS)
  return()
endif()

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# Fortification works on optimised code only; a debug build would warn.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
check_cxx_compiler_flag(-fcf-protection GRPAUDIT_HAS_CF_PROTECTION)
if(GRPAUDIT_HAS_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
add_link_options(-Wl,-z,relro -Wl,-z,now)
