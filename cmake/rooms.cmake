# The program is built from rooms, one per folder of client/: each is a
# static library tepsil_<room> that links the rooms it names and nothing
# else, so the link graph runs one way:
#   tepsil_runtime <- tepsil_json, tepsil_http <- tepsil_app <- tepsil.
#
# All rooms share one include root (the repository), so the compiler alone
# would let a file include any room's header.  A check runs before each
# room is compiled instead: it reads the #include lines of the room's files
# and fails the build when one names a room the room does not link, or an
# outside library that belongs to another room (libcurl and OpenSSL only in
# http).  A scan rather than an include directory per room, because the
# headers keep the paths that reports and backtraces show, and because the
# system's libraries, whose headers are on every include path, are covered
# too.

set(TEPSIL_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_includes.cmake)

# tepsil_check_includes(<target> <room> FILES <file>... [USES <room>...])
# Before <target> is built, checks that FILES include only what <room> may:
# its own headers and those of the rooms in USES.
function(tepsil_check_includes target room)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "FILES;USES")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.includes_checked)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOM=${room} "-DUSES=${arg_USES}" "-DFILES=${arg_FILES}" -DROOT=${PROJECT_SOURCE_DIR}
            -P ${TEPSIL_INCLUDE_CHECK}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${arg_FILES} ${TEPSIL_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# tepsil_room(<room> SOURCES <file>... [USES <room>...])
# The library tepsil_<room> of the current folder, linked to the rooms in
# USES, with every file of the folder (tests too) checked against them.
function(tepsil_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES")
  add_library(tepsil_${room} STATIC ${arg_SOURCES})
  target_include_directories(tepsil_${room} PUBLIC ${PROJECT_SOURCE_DIR})
  list(TRANSFORM arg_USES PREPEND tepsil_ OUTPUT_VARIABLE used_libraries)
  target_link_libraries(tepsil_${room} PUBLIC ${used_libraries})
  file(GLOB_RECURSE room_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  tepsil_check_includes(tepsil_${room} ${room} FILES ${room_files} USES ${arg_USES})
endfunction()
