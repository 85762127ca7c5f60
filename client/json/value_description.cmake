# Describing an unexpected value in the response: the number reading, the
# shortest form of a double and the debugging form of a text, with the
# character tables that the debugging form needs, made at build time from
# the Unicode character database (Debian's unicode-data).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TEPSIL_UNICODE_DATA_DIR "/usr/share/unicode" CACHE PATH
    "Directory holding UnicodeData.txt and DerivedCoreProperties.txt")

set(tepsil_unicode_inputs
    ${TEPSIL_UNICODE_DATA_DIR}/UnicodeData.txt
    ${TEPSIL_UNICODE_DATA_DIR}/DerivedCoreProperties.txt)
foreach(input IN LISTS tepsil_unicode_inputs)
  if(NOT EXISTS ${input})
    message(FATAL_ERROR "${input} not found: install the unicode-data package or set TEPSIL_UNICODE_DATA_DIR")
  endif()
endforeach()

set(tepsil_unicode_tables ${CMAKE_BINARY_DIR}/generated/client/json/unicode_tables.h)
add_custom_command(
  OUTPUT ${tepsil_unicode_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/client/json
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/gen_unicode_tables.py
          ${tepsil_unicode_inputs} ${tepsil_unicode_tables}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gen_unicode_tables.py ${tepsil_unicode_inputs}
  COMMENT "Generating the Unicode tables of the debugging form"
  VERBATIM)
target_include_directories(tepsil_json PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_sources(tepsil_json PRIVATE
  ${tepsil_unicode_tables}
  ${CMAKE_CURRENT_SOURCE_DIR}/debug_form.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/decimal_double.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/shortest_double.cc
)

if(TEPSIL_TESTS)
  target_sources(json_test PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/debug_form_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/decimal_double_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/shortest_double_test.cc
    ${CMAKE_CURRENT_SOURCE_DIR}/unexpected_value_test.cc
  )
endif()
