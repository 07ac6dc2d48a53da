# make install on Linux, under CMAKE_INSTALL_PREFIX (make install PREFIX=...) and DESTDIR.
# The program and its samples share one folder: the program's folder is the default base folder.
set(QV_PROGRAM_DIR lib/qvScreenSaver)
# The package's maintainer: the control file, the changelog and the copyright file name it.
set(QV_MAINTAINER "Zelkor Programs <qvscreensaver@zelkor.example>")
# Debian's xscreensaver runs hacks from /usr/libexec/xscreensaver and reads their descriptions
# from /usr/share/xscreensaver/config; under another prefix the link in bin/ puts the program
# on the PATH, where XScreenSaver also looks.
set(QV_HACK_DIR libexec/xscreensaver CACHE STRING "XScreenSaver's hack folder, under the prefix")
set(QV_HACK_CONFIG_DIR share/xscreensaver/config CACHE STRING
    "XScreenSaver's hack descriptions, under the prefix")

install(TARGETS qvScreenSaver RUNTIME DESTINATION ${QV_PROGRAM_DIR})
install(FILES ${QV_SAMPLE_FILES} DESTINATION ${QV_PROGRAM_DIR})
# The description's options come from the command line's own table of switches. The settings
# program looks for the hack's name in lower case: qvscreensaver.xml.
string(TOLOWER "qvScreenSaver.xml" QV_HACK_CONFIG_NAME)
add_executable(qv_xss_description ${PROJECT_SOURCE_DIR}/platform/scrnsave/xss_description.cpp)
target_link_libraries(qv_xss_description PRIVATE qv_scrnsave)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${QV_HACK_CONFIG_NAME}
  COMMAND qv_xss_description ${CMAKE_CURRENT_LIST_DIR}/qvScreenSaver.xml.in
          ${CMAKE_CURRENT_BINARY_DIR}/${QV_HACK_CONFIG_NAME}
  DEPENDS qv_xss_description ${CMAKE_CURRENT_LIST_DIR}/qvScreenSaver.xml.in
  COMMENT "XScreenSaver's description of the hack")
add_custom_target(qv_xss_xml ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${QV_HACK_CONFIG_NAME})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${QV_HACK_CONFIG_NAME} DESTINATION ${QV_HACK_CONFIG_DIR})
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/qvScreenSaver-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME qvScreenSaver.png)
endforeach()

# The links, the desktop entry and the man page name the installed program, so they are made
# at install time, when the final prefix is known (cmake --install --prefix, CPack).
set(QV_LINUX_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})
set(QV_STAGED ${CMAKE_CURRENT_BINARY_DIR}/staged)
install(CODE "
  set(QV_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_DIR}/qvScreenSaver\")
  set(QV_PROGRAM_DIR \"\${CMAKE_INSTALL_PREFIX}/${QV_PROGRAM_DIR}\")
  set(PROJECT_VERSION ${PROJECT_VERSION})
  configure_file(${QV_LINUX_TEMPLATES}/qvScreenSaver.desktop.in ${QV_STAGED}/qvScreenSaver.desktop @ONLY)
  configure_file(${QV_LINUX_TEMPLATES}/qvScreenSaver.6.in ${QV_STAGED}/qvScreenSaver.6 @ONLY)
  # Compressed as Debian's man pages are; -n keeps the package reproducible.
  execute_process(COMMAND gzip -9nf \"${QV_STAGED}/qvScreenSaver.6\" RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR \"gzip of the man page failed\")
  endif()
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  foreach(folder ${QV_HACK_DIR} bin)
    file(MAKE_DIRECTORY \"\${root}/\${folder}\")
    # Relative, so that the tree still works when DESTDIR is a staging folder.
    file(RELATIVE_PATH target \"\${root}/\${folder}\" \"\${root}/${QV_PROGRAM_DIR}/qvScreenSaver\")
    message(STATUS \"Linking: \${root}/\${folder}/qvScreenSaver -> \${target}\")
    file(REMOVE \"\${root}/\${folder}/qvScreenSaver\")
    file(CREATE_LINK \"\${target}\" \"\${root}/\${folder}/qvScreenSaver\" SYMBOLIC)
  endforeach()
")
install(FILES ${QV_STAGED}/qvScreenSaver.desktop DESTINATION share/applications)
install(FILES ${QV_STAGED}/qvScreenSaver.6.gz DESTINATION share/man/man6)

# Debian's documentation of the package: the copyright file made from LICENSE and the
# changelog (a native package's changelog.gz), whose first entry must be this version.
set(QV_DOC_DIR share/doc/qvscreensaver)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog.in QV_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QV_CHANGELOG_TOP MATCHES "^qvscreensaver \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/linux/changelog.in does not start with version ${PROJECT_VERSION}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${QV_STAGED}/changelog @ONLY)
add_custom_command(OUTPUT ${QV_STAGED}/changelog.gz
  COMMAND gzip -9nc ${QV_STAGED}/changelog > ${QV_STAGED}/changelog.gz
  DEPENDS ${QV_STAGED}/changelog)
add_custom_command(OUTPUT ${QV_STAGED}/copyright
  COMMAND ${CMAKE_COMMAND} -DLICENSE=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${QV_STAGED}/copyright
          "-DCONTACT=${QV_MAINTAINER}" -P ${CMAKE_CURRENT_LIST_DIR}/copyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/copyright.cmake VERBATIM)
add_custom_target(qv_debian_docs ALL DEPENDS ${QV_STAGED}/changelog.gz ${QV_STAGED}/copyright)
install(FILES ${QV_STAGED}/copyright ${QV_STAGED}/changelog.gz DESTINATION ${QV_DOC_DIR})

# The .deb: make package (or cpack in the Linux tree). The install runs with DESTDIR, so the
# links and paths above are those of /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_NAME qvscreensaver)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xscreensaver)
# gdk-pixbuf's loaders of the photo formats that gdk-pixbuf itself does not read.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "webp-pixbuf-loader, heif-gdk-pixbuf, libavif-gdk-pixbuf")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Up to twenty images drift over a dark, slowly changing background, with three
motion laws and depth scaling. The Linux build of a Windows screen saver,
usable as an XScreenSaver hack, with its own settings dialog.")
set(CPACK_STRIP_FILES ON)
