# Builds a small project of two rooms with the program's room rules
# (cmake/rooms.cmake): json, which uses runtime, and runtime.  Each case
# below changes one file, builds, and expects success or a failed build
# naming the offending include.  Run with -DREPO=<repository>
# -DWORK=<scratch directory> -DGENERATOR=<CMake generator>.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(WRITE ${WORK}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(rooms_check CXX)
include(${REPO}/cmake/rooms.cmake)
add_subdirectory(client/runtime)
add_subdirectory(client/json)
")
file(WRITE ${WORK}/client/runtime/CMakeLists.txt "tepsil_room(runtime SOURCES low.cc)\n")
file(WRITE ${WORK}/client/json/CMakeLists.txt "tepsil_room(json USES runtime SOURCES high.cc)\n")
set(baseline_low.cc "#include \"client/runtime/low.h\"\nint Low() { return 1; }\n")
set(baseline_high.cc "#include \"client/runtime/low.h\"\nint High() { return Low(); }\n")
set(baseline_high_test.cc "#include \"client/json/high.h\"\n")
set(file_low.cc client/runtime/low.cc)
set(file_high.cc client/json/high.cc)
set(file_high_test.cc client/json/high_test.cc)
file(WRITE ${WORK}/client/runtime/low.h "int Low();\n")
file(WRITE ${WORK}/client/json/high.h "int High();\n")
foreach(name low.cc high.cc high_test.cc)
  file(WRITE ${WORK}/${file_${name}} "${baseline_${name}}")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build -G ${GENERATOR}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the two-room project failed:\n${output}")
endif()

set(failures "")
# expect_build(<file> <text> <expected>): puts <text> in <file> (low.cc,
# high.cc or high_test.cc), builds, and checks the outcome: "builds", or a
# line the failed build must print.  The file gets its first text back.
function(expect_build name text expected)
  file(WRITE ${WORK}/${file_${name}} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  file(WRITE ${WORK}/${file_${name}} "${baseline_${name}}")
  if(expected STREQUAL "builds")
    if(NOT status EQUAL 0)
      set(failures "${failures}\n${name} with ${text}: expected to build, got:\n${output}" PARENT_SCOPE)
    endif()
  else()
    string(FIND "${output}" "${expected}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      set(failures "${failures}\n${name} with ${text}: expected a failed build saying\n  ${expected}\ngot (status ${status}):\n${output}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

expect_build(high.cc "#include \"client/runtime/low.h\"\nint High() { return Low(); }\n" "builds")
expect_build(low.cc "#include \"client/json/high.h\"\nint Low() { return 1; }\n"
             "client/runtime/low.cc includes client/json/high.h: runtime links no other room")
expect_build(high.cc "#include <client/json/high.h>\n#  include   <client/testing/tool.h>\nint High() { return 2; }\n"
             "client/json/high.cc includes client/testing/tool.h: json links only runtime")
expect_build(high_test.cc "#include \"client/testing/tool.h\"\n#include <gtest/gtest.h>\n" "builds")
expect_build(high.cc "#include <gtest/gtest.h>\nint High() { return 2; }\n"
             "client/json/high.cc includes gtest/gtest.h: only tests and client/testing use gtest/")
expect_build(high.cc "#include <curl/curl.h>\nint High() { return 2; }\n"
             "client/json/high.cc includes curl/curl.h: only http uses curl/")
expect_build(high_test.cc "#include <openssl/ssl.h>\n"
             "client/json/high_test.cc includes openssl/ssl.h: only http uses openssl/")
expect_build(high.cc "#include \"../runtime/low.h\"\nint High() { return 2; }\n"
             "client/json/high.cc includes ../runtime/low.h: a relative path out of its folder")
# Once the file is right again, the room builds.
expect_build(high.cc "#include \"client/runtime/low.h\"\nint High() { return Low() + 1; }\n" "builds")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
