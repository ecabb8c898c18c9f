# Writes CHANGELOG.md in the form of a Debian changelog, which lintian
# expects as the changelog.gz of a native package:
#
#   cmake -DCHANGELOG=CHANGELOG.md -DOUTPUT=changelog -DPACKAGE=kolrix
#         -DVERSION=1.0.0 "-DMAINTAINER=Name <address>" -P debian_changelog.cmake
#
# CHANGELOG.md keeps the Keep a Changelog layout: "## [VERSION] - YYYY-MM-DD"
# opens a release, "### " a kind of change, "- " an item, and an indented
# line goes on with the item before it. A release without a date (such as
# "## [Unreleased]") is left out, and so is everything before the first
# release. The newest release must be VERSION, so that the packages never
# carry a changelog that misses their own version.

# The day of the week, which Debian's date carries and lintian checks
# (Sakamoto's method; 0 is Sunday).
function(day_of_week year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Lines split at line ends alone: ';', '[' and ']' would split or join the
# items of a CMake list, so they are kept out of it until written.
file(READ "${CHANGELOG}" text)
string(REPLACE ";" "<semicolon>" text "${text}")
string(REPLACE "[" "<open>" text "${text}")
string(REPLACE "]" "<close>" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(result "")
set(version "")
set(in_release OFF)
set(in_kind OFF)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)

# Appends a line of the changes; lintian takes them of at most 80 columns.
function(add_change line)
  string(REPLACE "<semicolon>" ";" plain "${line}")
  string(REPLACE "<open>" "[" plain "${plain}")
  string(REPLACE "<close>" "]" plain "${plain}")
  string(LENGTH "${plain}" length)
  if(length GREATER 80)
    message(FATAL_ERROR "${CHANGELOG}: longer than 80 columns in the Debian changelog: ${plain}")
  endif()
  set(result "${result}${line}\n" PARENT_SCOPE)
endfunction()

# Closes the release being written with Debian's trailer line.
macro(end_release)
  if(in_release)
    string(APPEND result "\n -- ${MAINTAINER}  ${date}\n")
    set(in_release OFF)
  endif()
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    end_release()
    if(line MATCHES "^## <open>(.+)<close> - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      set(release ${CMAKE_MATCH_1})
      set(year ${CMAKE_MATCH_2})
      set(day_text ${CMAKE_MATCH_4})
      math(EXPR month "${CMAKE_MATCH_3}")
      math(EXPR day "${CMAKE_MATCH_4}")
      if(NOT version)
        set(version ${release})
      else()
        string(APPEND result "\n")
      endif()
      day_of_week(${year} ${month} ${day} weekday)
      math(EXPR index "${month} - 1")
      list(GET months ${index} month_name)
      set(date "${weekday}, ${day_text} ${month_name} ${year} 00:00:00 +0000")
      string(APPEND result "${PACKAGE} (${release}) unstable; urgency=medium\n\n")
      set(in_release ON)
      set(in_kind OFF)
    elseif(NOT line MATCHES "^## <open>Unreleased<close>$")
      message(FATAL_ERROR "${CHANGELOG}: a release heading is \"## [VERSION] - YYYY-MM-DD\", not \"${line}\"")
    endif()
  elseif(NOT in_release OR line STREQUAL "" OR line MATCHES "^<open>.+<close>: ")
    # Before the first release, blank lines and link definitions.
  elseif(line MATCHES "^### (.+)$")
    add_change("  * ${CMAKE_MATCH_1}:")
    set(in_kind ON)
  elseif(line MATCHES "^- (.+)$")
    if(in_kind)
      add_change("    - ${CMAKE_MATCH_1}")
    else()
      add_change("  * ${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^  +(.+)$")
    if(in_kind)
      add_change("      ${CMAKE_MATCH_1}")
    else()
      add_change("    ${CMAKE_MATCH_1}")
    endif()
  else()
    message(FATAL_ERROR "${CHANGELOG}: a line in a release is a \"### \" heading, a \"- \" item or "
      "an indented line of an item, not \"${line}\"")
  endif()
endforeach()
end_release()

if(NOT version STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest release is \"${version}\", not ${VERSION}: "
    "add a section \"## [${VERSION}] - YYYY-MM-DD\"")
endif()
string(REPLACE "<semicolon>" ";" result "${result}")
string(REPLACE "<open>" "[" result "${result}")
string(REPLACE "<close>" "]" result "${result}")
file(WRITE "${OUTPUT}" "${result}")
