# Run by cpack once it made a package (CPACK_POST_BUILD_SCRIPTS), so that
# the package depends on nothing of the machine or the moment that made it.
# Every time in it is SOURCE_DATE_EPOCH, which CPackOptions.cmake sets.
#
# The Windows zip is made again from the same files in the order of their
# names, its times in UTC: cpack lists them in the order the file system
# gives. The .deb's outer archive is made again with mode 644 for its
# members, where cpack gives the modes its umask left them.
if(CPACK_GENERATOR STREQUAL "ZIP")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
    "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(SORT files)
  foreach(zip IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
        ${CMAKE_COMMAND} -E tar cf "${zip}" --format=zip -- ${files}
      WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
elseif(CPACK_GENERATOR STREQUAL "DEB")
  # An ar archive: its magic, then each member after a header of text.
  set(pieces "${CPACK_TEMPORARY_DIRECTORY}/ar-magic")
  file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/ar-magic" "!<arch>\n")
  foreach(member debian-binary control.tar.gz data.tar.gz)
    set(path "${CPACK_TEMPORARY_DIRECTORY}/${member}")
    file(SIZE "${path}" size)
    foreach(field_width "${member}:16" "$ENV{SOURCE_DATE_EPOCH}:12" "0:6" "0:6" "100644:8" "${size}:10")
      string(REGEX MATCH "^(.*):([0-9]+)$" _ "${field_width}")
      set(value "${CMAKE_MATCH_1}")
      string(LENGTH "${value}" length)
      math(EXPR padding "${CMAKE_MATCH_2} - ${length}")
      if(padding GREATER 0)
        string(REPEAT " " ${padding} blanks)
        string(APPEND value "${blanks}")
      endif()
      string(APPEND fields "${value}")
    endforeach()
    file(WRITE "${path}.header" "${fields}`\n")
    set(fields "")
    list(APPEND pieces "${path}.header" "${path}")
    math(EXPR odd "${size} % 2")
    if(odd)
      # Members start at even offsets.
      file(WRITE "${path}.padding" "\n")
      list(APPEND pieces "${path}.padding")
    endif()
  endforeach()
  foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${pieces} OUTPUT_FILE "${deb}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
