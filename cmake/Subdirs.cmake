# qm27t_add_child_folders(): add every child folder that has a CMakeLists.txt.
# A subsystem folder holds one library target per child folder.
macro(qm27t_add_child_folders)
  file(GLOB _qm27t_children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_qm27t_child ${_qm27t_children})
    if(IS_DIRECTORY ${_qm27t_child} AND EXISTS ${_qm27t_child}/CMakeLists.txt)
      add_subdirectory(${_qm27t_child})
    endif()
  endforeach()
endmacro()
