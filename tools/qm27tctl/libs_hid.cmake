# HID commands: hid-caps (and the device commands built on the HID layer).
target_link_libraries(qm27tctl PRIVATE qm27_hid)

qm27t_add_test(qm27tctl_hidcaps_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/hidcaps_cli_test.cpp
  LIBS qm27_vmouse qm27_hid)
target_compile_definitions(qm27tctl_hidcaps_test PRIVATE
  QM27T_HID_CORPUS="${PROJECT_SOURCE_DIR}/platform/hid/fuzz_corpus")
add_dependencies(qm27tctl_hidcaps_test qm27tctl)
