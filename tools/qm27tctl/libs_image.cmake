# Reading and programming the mouse's pages, the apply without a window.
target_link_libraries(qm27tctl PRIVATE qm27_headless qm27_device_image)

qm27t_add_test(qm27tctl_image_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/image_cli_test.cpp
  LIBS qm27_headless qm27_device_image_testsupport qm27_fs_testsupport)
add_dependencies(qm27tctl_image_test qm27tctl)
