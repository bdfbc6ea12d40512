# Device commands: list, info.
target_link_libraries(qm27tctl PRIVATE qm27_device_comm)

qm27t_add_test(qm27tctl_device_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/device_cli_test.cpp
  LIBS qm27_device_testsupport)
add_dependencies(qm27tctl_device_test qm27tctl)
