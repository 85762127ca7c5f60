# Run as `cmake -DROOM=<room> -DUSES=<room>;... -DFILES=<file>;...
# -DROOT=<repository> -P check_includes.cmake`; fails, naming every
# offending line, when one of FILES includes
#   - a header of client/<other>/ where <other> is neither ROOM nor one of
#     USES (test files, *_test.cc, may also include client/testing/);
#   - a header of an outside library that only other rooms may use (the
#     table below; test files and test tools may use those of the rooms
#     in USES too);
#   - a path that climbs out of its folder ("../").

cmake_minimum_required(VERSION 3.25)

# Outside headers by prefix, and who may include them: rooms, or "tests"
# for test files and the test tools in client/testing.
set(restricted_headers
  "curl/=http"            # libcurl stays inside the HTTP layer,
  "openssl/=http"         # and so does OpenSSL
  "elfutils/=runtime"     # libdw, for the backtraces' source lines
  "gtest/=tests"
  "gmock/=tests"
  "benchmark/=bench")

foreach(required ROOM FILES ROOT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_includes.cmake needs -D${required}=...")
  endif()
endforeach()

set(allowed_rooms ${ROOM} ${USES})
if(USES)
  list(JOIN USES ", " uses_text)
  set(uses_text "${ROOM} links only ${uses_text}")
else()
  set(uses_text "${ROOM} links no other room")
endif()
set(violations "")
foreach(file IN LISTS FILES)
  cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${ROOT} OUTPUT_VARIABLE shown)
  set(is_test_tool OFF)
  if(file MATCHES "_test\\.cc$" OR ROOM STREQUAL "testing")
    set(is_test_tool ON)
  endif()
  file(READ ${file} text)
  string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*[\"<][^\">\n]*[\">]" include_lines "${text}")
  foreach(line IN LISTS include_lines)
    string(REGEX MATCH "[\"<]([^\">\n]*)[\">]" _ "${line}")
    set(header ${CMAKE_MATCH_1})
    set(why "")
    if(header MATCHES "(^|/)\\.\\.?/")
      set(why "a relative path out of its folder; name the header from the repository root")
    elseif(header MATCHES "^client/([^/]+)/")
      set(owner ${CMAKE_MATCH_1})
      if(NOT owner IN_LIST allowed_rooms AND NOT (owner STREQUAL "testing" AND is_test_tool))
        set(why "${uses_text}")
      endif()
    else()
      foreach(rule IN LISTS restricted_headers)
        string(REPLACE "=" ";" rule "${rule}")
        list(GET rule 0 prefix)
        list(GET rule 1 owner)
        string(FIND "${header}" "${prefix}" at)
        # Tests and test tools may also reach the libraries of the rooms
        # they link: the probe drives libcurl's and OpenSSL's allocators.
        if(at EQUAL 0 AND NOT owner STREQUAL ROOM
           AND NOT (is_test_tool AND (owner STREQUAL "tests" OR owner IN_LIST allowed_rooms)))
          if(owner STREQUAL "tests")
            set(why "only tests and client/testing use ${prefix}")
          else()
            set(why "only ${owner} uses ${prefix}")
          endif()
        endif()
      endforeach()
    endif()
    if(why)
      string(APPEND violations "\n  ${shown} includes ${header}: ${why}")
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that cross the rooms' link graph (see cmake/rooms.cmake):${violations}")
endif()
