target_link_libraries(qm27tctl PRIVATE qm27_lang qm27_xml)

# qm27tctl language: a good file prints its strings; a bad one the
# program's message, the diagnostics and exit code 1.
add_test(NAME qm27tctl.language.prints_strings
  COMMAND qm27tctl language ${QM27T_RUNTIME_DIR}/languages/zh_CN/Language.xml)
set_tests_properties(qm27tctl.language.prints_strings PROPERTIES
  PASS_REGULAR_EXPRESSION "BMPMENU/MAJOR_FUN_MACRO = 宏\n.*TaskBar/Exit = 退出\n")
add_test(NAME qm27tctl.language.rejects_bad_file
  COMMAND sh -c "\"$0\" language \"$1\" 2>&1; echo \"exit $?\"" $<TARGET_FILE:qm27tctl>
          ${PROJECT_SOURCE_DIR}/ui/lang/testdata/two_roots.xml)
set_tests_properties(qm27tctl.language.rejects_bad_file PROPERTIES
  PASS_REGULAR_EXPRESSION "配置语言文件错误！\nUTF-8 length 66 to 66 wide chars\nRoot element has sibling\nexit 1")
