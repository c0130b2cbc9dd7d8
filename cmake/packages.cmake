# The documents and the packages: `cpack -G DEB` in a Linux build directory
# makes grpaudit_VERSION_ARCH.deb, `cpack -G ZIP` in the Windows cross
# build's makes grpaudit-VERSION-win64.zip.
#
# Both come out the same, byte for byte, from two builds of one commit:
# cpack takes every file's time from SOURCE_DATE_EPOCH, which
# CPackOptions.cmake sets to the time of the last commit unless it is set
# already (and to the changelog's date where there is no git checkout);
# installed files and directories get fixed permissions, whatever the umask.

set(GRPAUDIT_CONTACT "The grpaudit developers <maintainers@users.noreply.c-seed-6793b830.example>"
  CACHE STRING "Who answers for the packages: a name and a mail address, as Debian's Maintainer field")

# The version and date of the release come from the changelog's first
# entry, which must be of the project's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_heading REGEX "^## " LIMIT_COUNT 1)
if(NOT release_heading MATCHES "^## ([^ ]+) .*\\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\) *$")
  message(FATAL_ERROR "CHANGELOG.md: the first entry's heading is not \"## VERSION ... (YYYY-MM-DD)\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md: the first entry is of ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(GRPAUDIT_RELEASE_DATE ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4})
# Noon UTC of that day, in seconds since 1970, for a build outside git.
include(cmake/civil_date.cmake)
days_since_1970(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} release_days)
math(EXPR GRPAUDIT_RELEASE_EPOCH "${release_days} * 86400 + 43200")

# The manual, with the version and date filled in.
set(GRPAUDIT_MANUAL ${PROJECT_BINARY_DIR}/grpaudit.1)
configure_file(grpaudit.1.in ${GRPAUDIT_MANUAL} @ONLY)

# Directories that installing makes; in a package, package_modes.cmake
# gives every directory the same mode.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(cmake/CPackOptions.cmake.in ${PROJECT_BINARY_DIR}/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackOptions.cmake)
set(CPACK_PACKAGE_NAME grpaudit)
set(CPACK_PACKAGE_VENDOR "The grpaudit developers")
set(CPACK_PACKAGE_CONTACT "${GRPAUDIT_CONTACT}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_order.cmake)

if(WIN32)
  # The zip holds the program and its documents at its top: the manual as
  # HTML, rendered by mandoc, the Windows guide (windows/README.txt; the
  # README.md is the Linux user's), and the texts with the CR LF line ends
  # and the UTF-8 mark that every Notepad reads right. The bundled example
  # goes in a folder of its own, so that its MAKEWILD.DAT is never found
  # through the program's folder in PATH.
  find_program(MANDOC_PROGRAM mandoc REQUIRED)
  set(html_manual ${PROJECT_BINARY_DIR}/grpaudit.html)
  add_custom_command(OUTPUT ${html_manual}
    COMMAND ${MANDOC_PROGRAM} -T html ${GRPAUDIT_MANUAL} > ${html_manual}
    DEPENDS ${GRPAUDIT_MANUAL} VERBATIM)
  set(windows_documents ${html_manual})
  foreach(document windows/README.txt LICENSE CHANGELOG.md)
    get_filename_component(stem ${document} NAME_WE)
    set(text ${PROJECT_BINARY_DIR}/${stem}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${document} -DOUTPUT=${text}
        -P ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
      DEPENDS ${document} cmake/crlf_text.cmake VERBATIM)
    list(APPEND windows_documents ${text})
  endforeach()
  add_custom_target(windows_documents ALL DEPENDS ${windows_documents})
  install(TARGETS grpaudit RUNTIME DESTINATION .)
  install(FILES ${windows_documents} DESTINATION .)
  install(FILES examples/uucp.log examples/MAKEWILD.DAT DESTINATION example)
  set(CPACK_PACKAGE_FILE_NAME grpaudit-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_GENERATOR ZIP)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS grpaudit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sections that Debian's own packages leave out of a stripped binary.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/grpaudit\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# Man pages and the changelog are installed compressed, as Debian's policy
# asks; gzip -n leaves the name and time out of the file. The changelog is
# CHANGELOG.md in the form Debian's tools read.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(manpage ${PROJECT_BINARY_DIR}/grpaudit.1.gz)
set(changelog ${PROJECT_BINARY_DIR}/changelog)
add_custom_command(OUTPUT ${manpage}
  COMMAND ${GZIP_PROGRAM} -9nc ${GRPAUDIT_MANUAL} > ${manpage}
  DEPENDS ${GRPAUDIT_MANUAL} VERBATIM)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${changelog}
    -DPACKAGE=grpaudit -DCONTACT=${GRPAUDIT_CONTACT}
    -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  COMMAND ${GZIP_PROGRAM} -9nf ${changelog}
  DEPENDS CHANGELOG.md cmake/debian_changelog.cmake VERBATIM)
add_custom_target(documents ALL DEPENDS ${manpage} ${changelog}.gz)
install(FILES ${manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
install(FILES ${changelog}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The binary is stripped; dpkg-shlibdeps (dpkg-dev) works out the libraries
# it depends on.
set(CPACK_PACKAGE_DESCRIPTION "grpaudit reads the UUCP log of the wcGATE gateway of a Wildcat 4.x
bulletin-board system, collects every newsgroup it reports missing from
NEWSGROUPS.DAT, and writes them sorted to GRPAUDIT.RPT.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libtinfo is opened with dlopen (src/terminal), which dpkg-shlibdeps does not
# see: the package depends on it by hand, as dpkg-shlibdeps would have it,
# with the oldest version that has every function the program looks up
# (the symbols file of the package that holds the library).
find_program(DPKG_QUERY dpkg-query)
if(DPKG_QUERY AND GRPAUDIT_TINFO_SONAME)
  execute_process(COMMAND ${DPKG_QUERY} -S "*/${GRPAUDIT_TINFO_SONAME}"
    OUTPUT_VARIABLE tinfo_owner COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "^([^:]+):.*" "\\1" tinfo_package "${tinfo_owner}")
  string(REGEX REPLACE "^([^:]+:[^:]+): .*" "\\1" tinfo_query "${tinfo_owner}")
  execute_process(COMMAND ${DPKG_QUERY} --control-show ${tinfo_query} symbols
    OUTPUT_VARIABLE tinfo_symbols COMMAND_ERROR_IS_FATAL ANY)
  set(tinfo_version 0)
  foreach(symbol setupterm del_curterm cur_term tigetstr tigetnum tigetflag tputs tiparm)
    if(NOT tinfo_symbols MATCHES "\n ${symbol}@[^ ]+ ([^ \n]+)")
      message(FATAL_ERROR "${tinfo_query} has no symbol ${symbol}")
    endif()
    execute_process(COMMAND dpkg --compare-versions ${CMAKE_MATCH_1} gt ${tinfo_version}
      RESULT_VARIABLE older)
    if(older EQUAL 0)
      set(tinfo_version ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${tinfo_package} (>= ${tinfo_version})")
endif()
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/run/")
include(CPack)
