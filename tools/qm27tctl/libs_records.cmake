# Offline commands on profile and macro files.
target_link_libraries(qm27tctl PRIVATE qm27_profile qm27_macro)

qm27t_add_test(qm27tctl_records_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/records_cli_test.cpp
  LIBS qm27_profile qm27_macro qm27_fs_testsupport)
add_dependencies(qm27tctl_records_test qm27tctl)
