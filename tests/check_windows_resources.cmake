# What Windows reads from a program's resources, checked from the built
# .exe. Run as
#   cmake -DWINDRES=<windres> -DPROGRAM=<grpaudit.exe> -DVERSION=<x.yy>
#         -P check_windows_resources.cmake
# it decompiles the resources and fails, naming each one, when the version
# resource or the manifest lacks what the Properties sheet and the loader
# look for.
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc
  OUTPUT_VARIABLE resources ERROR_VARIABLE errors RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${PROGRAM} lacks resources that Windows reads: ${errors}")
endif()

string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" _ "${VERSION}")
math(EXPR major "${CMAKE_MATCH_1}")
math(EXPR minor "${CMAKE_MATCH_2}")
string(REPLACE "." "\\." version "${VERSION}")
set(wanted
  "FILEVERSION ${major}, ${minor}, 0, 0"
  "PRODUCTVERSION ${major}, ${minor}, 0, 0"
  "VALUE \"FileVersion\", \"${version}\""
  "VALUE \"ProductVersion\", \"${version}\""
  "VALUE \"ProductName\", \"grpaudit\""
  "VALUE \"FileDescription\", \"[^\"]+\""
  "VALUE \"LegalCopyright\", \"Copyright [^\"]+\""
  "VALUE \"Translation\", 0x409, 1200"
  # The manifest, quoted in the decompiled resources.
  "1 24 /\\* RT_MANIFEST \\*/"
  "<requestedExecutionLevel level=\"\"asInvoker\"\""
  "<supportedOS Id=\"\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"\"/>"
  "<supportedOS Id=\"\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"\"/>"
  "<longPathAware xmlns=\"\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\"\">true</longPathAware>")
set(missing 0)
foreach(pattern IN LISTS wanted)
  if(NOT resources MATCHES "${pattern}")
    message(SEND_ERROR "${PROGRAM}: no resource matches ${pattern}")
    set(missing 1)
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PROGRAM} lacks resources that Windows reads")
endif()
message(STATUS "resources hold")
