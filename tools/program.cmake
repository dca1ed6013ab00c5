# The program and its data. Building the program generates the data, and
# installing puts the program and its Data folder side by side, so the media
# search finds the data beside the program (program folder + "\Data\..."):
#   <prefix>/lib/trevolia/trevolia
#   <prefix>/lib/trevolia/Data/...
#   <prefix>/bin/trevolia -> ../lib/trevolia/trevolia
# The program folder is the one of the real executable (the link resolved).
install(FILES ${TREVOLIA_DATA_FILES} DESTINATION lib/trevolia/Data)
if(TARGET trevolia)
  add_dependencies(trevolia trevolia_data)
  install(TARGETS trevolia RUNTIME DESTINATION lib/trevolia)
  install(CODE [[
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin")
    file(CREATE_LINK ../lib/trevolia/trevolia "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/trevolia" SYMBOLIC)
    message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/trevolia -> ../lib/trevolia/trevolia")
  ]])
endif()

# The solver on the command line, on the path beside the program's link.
if(TARGET trevolia_solve)
  install(TARGETS trevolia_solve RUNTIME DESTINATION bin)
endif()

# The desktop: a menu entry, the icon at three sizes, AppStream metadata,
# the manual page and the copyright file (desktop/).
install(FILES ${PROJECT_SOURCE_DIR}/desktop/org.trevolia.Trevolia.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/org.trevolia.Trevolia.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${TREVOLIA_ICON_DIR}/ DESTINATION share/icons/hicolor)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/trevolia.6 DESTINATION share/man/man6)
# The licence, where Debian keeps a package's copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/desktop/copyright DESTINATION share/doc/trevolia)

# `make package` (cmake --build build --target package): a Debian package
# installing under /usr, its dependencies read off the libraries the program
# links (dpkg-shlibdeps) plus what it loads at run time: the OpenGL driver
# and a font.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trevolia)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Trevolia developers <trevolia@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "twisty cube puzzle in 3-D")
set(CPACK_PACKAGE_DESCRIPTION "Turn, mix and solve a 3x3x3 twisty cube puzzle shown in 3-D, with the mouse, a control panel or the keys of cube notation.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri, fonts-comic-neue | fonts-dejavu-core")
include(CPack)
