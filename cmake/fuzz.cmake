# libFuzzer targets (clang only; see scripts/fuzz.sh).  The core they link
# is instrumented in client/json/CMakeLists.txt.

# clang 14 lacks what libstdc++'s <source_location> needs; the shim stands
# in for it in everything the fuzzing build compiles.
set(TEPSIL_FUZZ_SHIM ${CMAKE_SOURCE_DIR}/client/json/fuzz/source_location_shim.h)

# tepsil_add_fuzzer(NAME SOURCE): a fuzz target over the core.
function(tepsil_add_fuzzer name source)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE
    -include ${TEPSIL_FUZZ_SHIM} -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE tepsil_core)
endfunction()
