# qm27t_add_test(name SOURCES ... LIBS ...): one GoogleTest executable whose
# tests are discovered into CTest. Tests run with their own data and
# virtual-device folders and never touch a user's files; each test program
# has a runtime folder of its own (qm27_test_runtime_folder).
function(qm27t_add_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  qm27t_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qm27_test_runtime_folder
                        GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;QM27T_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR};QM27T_RUNTIME_DIR=${QM27T_RUNTIME_DIR}")
  if(QM27T_SANITIZE)
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
  endif()
  # gtest_discover_tests passes only the first entry of a list-valued
  # ENVIRONMENT on to the discovered tests, so the environment is set by
  # running each test through "cmake -E env" instead.
  # run_test.sh gives the program its own TMPDIR and removes it afterwards,
  # also when the program aborts or crashes.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
                        "${CMAKE_COMMAND};-E;env;${env};/bin/sh;${PROJECT_SOURCE_DIR}/cmake/run_test.sh")
  gtest_discover_tests(${name}
    PROPERTIES TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# qm27t_add_benchmark(name SOURCES ... LIBS ...): a Google Benchmark program, never run by the tests.
function(qm27t_add_benchmark name)
  if(NOT QM27T_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  qm27t_warnings(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
endfunction()
