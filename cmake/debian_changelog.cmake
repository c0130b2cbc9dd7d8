# Writes CHANGELOG.md as a Debian changelog, the form that dpkg and lintian
# read, so that the project keeps one changelog:
#
#   cmake -DINPUT=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=grpaudit
#         -DCONTACT="Name <address>" -P debian_changelog.cmake
#
# Each "## VERSION ... (YYYY-MM-DD)" heading starts an entry of that version
# and date. A paragraph becomes an item; a "### Section" heading becomes an
# item of its own, and the list under it its sub-items. Text is wrapped to
# 78 columns. The entry is signed by CONTACT at noon UTC of its date.

foreach(required INPUT OUTPUT PACKAGE CONTACT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "debian_changelog.cmake: ${required} is not set")
  endif()
endforeach()

# CMake's lists are split at ';' and stop splitting inside '[' ... ']', so
# those characters stand in for themselves under other names until written.
function(protect text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<left>" text "${text}")
  string(REPLACE "]" "<right>" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(restore text out)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<left>" "[" text "${text}")
  string(REPLACE "<right>" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Appends `text` to the variable `body`, wrapped to 78 columns: the first
# line after `first`, the others after `rest`.
function(append_wrapped body first rest text)
  string(REGEX MATCHALL "[^ ]+" words "${text}")
  set(result "${${body}}")
  set(line "${first}")
  set(empty TRUE)
  foreach(word IN LISTS words)
    restore("${word}" shown)
    string(LENGTH "${line} ${shown}" length)
    if(NOT empty AND length GREATER 78)
      string(APPEND result "${line}\n")
      set(line "${rest}${shown}")
    elseif(empty)
      set(line "${line}${shown}")
    else()
      set(line "${line} ${shown}")
    endif()
    set(empty FALSE)
  endforeach()
  string(APPEND result "${line}\n")
  set(${body} "${result}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/civil_date.cmake)

function(rfc2822_date iso out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" matched "${iso}")
  if(NOT matched)
    message(FATAL_ERROR "debian_changelog.cmake: not a date: ${iso}")
  endif()
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2}")
  days_since_1970(${year} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
  # 1970-01-01 was a Thursday.
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  list(GET months ${month_index} month_name)
  set(${out} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 12:00:00 +0000" PARENT_SCOPE)
endfunction()

file(READ "${INPUT}" markdown)
protect("${markdown}" markdown)
string(REPLACE "\n" ";" lines "${markdown}")
list(APPEND lines "")  # a last blank line ends the last paragraph

set(changelog "")
set(entry_date "")
set(pending "")        # the paragraph or list item being gathered
set(pending_kind "")   # item or subitem
set(in_entry FALSE)

macro(flush_pending)
  if(NOT pending STREQUAL "")
    if(pending_kind STREQUAL "subitem")
      append_wrapped(changelog "    - " "      " "${pending}")
    else()
      append_wrapped(changelog "  * " "    " "${pending}")
    endif()
  endif()
  set(pending "")
endmacro()

macro(close_entry)
  flush_pending()
  if(in_entry)
    rfc2822_date("${entry_date}" signed)
    string(APPEND changelog "\n -- ${CONTACT}  ${signed}\n")
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ([^ ]+).*\\(([0-9-]+)\\) *$")
    close_entry()
    if(in_entry)
      string(APPEND changelog "\n")
    endif()
    set(in_entry TRUE)
    set(entry_date "${CMAKE_MATCH_2}")
    string(APPEND changelog "${PACKAGE} (${CMAKE_MATCH_1}) unstable; urgency=medium\n\n")
    set(section_items FALSE)
  elseif(line MATCHES "^# ")
    # The document's own title.
  elseif(NOT in_entry)
  elseif(line MATCHES "^### (.*)$")
    flush_pending()
    append_wrapped(changelog "  * " "    " "${CMAKE_MATCH_1}:")
    set(section_items TRUE)
  elseif(line MATCHES "^- (.*)$")
    flush_pending()
    set(pending "${CMAKE_MATCH_1}")
    if(section_items)
      set(pending_kind subitem)
    else()
      set(pending_kind item)
    endif()
  elseif(line MATCHES "^ *$")
    flush_pending()
  else()
    string(STRIP "${line}" stripped)
    if(pending STREQUAL "")
      set(pending "${stripped}")
      set(pending_kind item)
    else()
      set(pending "${pending} ${stripped}")
    endif()
  endif()
endforeach()
close_entry()

if(NOT in_entry)
  message(FATAL_ERROR "debian_changelog.cmake: ${INPUT} has no \"## VERSION ... (YYYY-MM-DD)\" entry")
endif()
file(WRITE "${OUTPUT}" "${changelog}")
