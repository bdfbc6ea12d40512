if(QM27T_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz targets are built with clang's libFuzzer plus ASan and UBSan.
# qm27t_add_fuzzer(name SOURCES ... LIBS ... CORPUS dir) also registers a
# short run (QM27T_FUZZ_SECONDS, default 30) as a test labelled "fuzz".
set(QM27T_FUZZ_SECONDS 30 CACHE STRING "Seconds of each fuzz run in the test suite")
function(qm27t_add_fuzzer name)
  if(NOT QM27T_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(work ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  add_test(NAME fuzz.${name}
    COMMAND ${CMAKE_COMMAND} -E env UBSAN_OPTIONS=halt_on_error=1
            $<TARGET_FILE:${name}> -max_total_time=${QM27T_FUZZ_SECONDS} -print_final_stats=1
            -artifact_prefix=${work}/ ${work}/corpus ${F_CORPUS})
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  file(MAKE_DIRECTORY ${work}/corpus)
  add_dependencies(fuzzers ${name})
endfunction()
if(QM27T_FUZZ AND NOT TARGET fuzzers)
  add_custom_target(fuzzers)
  # The libraries under test need the same instrumentation as the target.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
