# Installation and the Debian package. The program folder lib/qm27t holds the
# executables with everything they load from beside themselves (skin, language
# files, the key capture library); bin/ links the two programs users start.
# The udev rule goes where udev reads packaged rules and runs the helper from
# the program folder.
set(QM27T_PROGRAM_DIR lib/qm27t)

foreach(program qm27t-usertools qm27tctl qm27t-vmouse qm27t-udev-match)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${QM27T_PROGRAM_DIR})
  endif()
endforeach()
install(TARGETS qm27_kbgetkey LIBRARY DESTINATION ${QM27T_PROGRAM_DIR})
install(FILES ${QM27T_RUNTIME_DIR}/Setup.ini ${QM27T_RUNTIME_DIR}/Language.xml DESTINATION ${QM27T_PROGRAM_DIR})
# The folder where an administrator may put the users' default profile
# (Config/mydefault.cfg); the tool makes it when missing, so the package
# owns it and takes it away again when it is empty.
install(DIRECTORY DESTINATION ${QM27T_PROGRAM_DIR}/Config)
install(DIRECTORY ${QM27T_RUNTIME_DIR}/Skin ${QM27T_RUNTIME_DIR}/Defualt ${QM27T_RUNTIME_DIR}/languages
        DESTINATION ${QM27T_PROGRAM_DIR})

foreach(program qm27t-usertools qm27tctl)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../${QM27T_PROGRAM_DIR}/${program} \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ../${QM27T_PROGRAM_DIR}/${program}\")")
endforeach()

# The rule names the helper by its installed path, known only when installing
# (cmake --install --prefix, or /usr in the package).
install(CODE "
  set(QM27T_UDEV_MATCH \"\${CMAKE_INSTALL_PREFIX}/${QM27T_PROGRAM_DIR}/qm27t-udev-match\")
  set(rule \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/udev/rules.d/70-qm27t.rules\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/udev/70-qm27t.rules.in\" \"\${rule}\" @ONLY)
  message(STATUS \"Installing: \${rule}\")")

install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/qm27t-usertools.desktop DESTINATION share/applications)
foreach(size 16 32)
  install(FILES ${QM27T_RUNTIME_DIR}/Skin/tray_app_${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME qm27t-usertools.png)
endforeach()

# cpack -G DEB in the build folder makes qm27t_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qm27t)
set(CPACK_PACKAGE_VENDOR "qm27t")
set(CPACK_PACKAGE_CONTACT "qm27t maintainers <maintainers@users.noreply.c-seed-58eddfac.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Configuration tool for QM27T gaming mice")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/data/debian/postinst ${PROJECT_SOURCE_DIR}/data/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
