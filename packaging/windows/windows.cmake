# The Windows build's packages: the ZIP of the .scr and its samples (CPack, from the install
# rules below) and the NSIS installer (target qv_installer, which the Wine test installs).
install(TARGETS qvScreenSaver RUNTIME DESTINATION .)
install(FILES ${QV_SAMPLE_FILES} ${CMAKE_CURRENT_LIST_DIR}/README.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
set(CPACK_SYSTEM_NAME win64)

# The installer's files, staged as they land: the .scr and a definitions file in System32 and
# the images in System32\qvScreenSaver, so that only two files of ours sit among the system's.
set(QV_STAGE ${CMAKE_CURRENT_BINARY_DIR}/stage)
file(STRINGS ${PROJECT_SOURCE_DIR}/samples/qvScreenSaver.txt QV_SAMPLE_LINES)
set(QV_SYSTEM_DEFINITIONS "")
foreach(line IN LISTS QV_SAMPLE_LINES)
  # id,name becomes id,qvScreenSaver\\name (a backslash is written twice in the file).
  string(REGEX REPLACE "^([0-9]+),(.*)$" "\\1,qvScreenSaver\\\\\\\\\\2" line "${line}")
  string(APPEND QV_SYSTEM_DEFINITIONS "${line}\r\n")
endforeach()
file(CONFIGURE OUTPUT ${QV_STAGE}/qvScreenSaver.txt CONTENT "${QV_SYSTEM_DEFINITIONS}")

find_program(QV_MAKENSIS makensis)
if(NOT QV_MAKENSIS)
  message(STATUS "makensis not found (Debian package nsis): no Windows installer")
  return()
endif()

set(QV_INSTALLER ${CMAKE_BINARY_DIR}/packages/qvScreenSaver-${PROJECT_VERSION}-setup.exe
    CACHE INTERNAL "")
set(QV_SAMPLE_SIZE 0)
foreach(sample IN LISTS QV_SAMPLE_FILES)
  file(SIZE ${sample} size)
  math(EXPR QV_SAMPLE_SIZE "${QV_SAMPLE_SIZE} + ${size}")
endforeach()
# The stripped .scr is about 300 KB; Add/Remove programs shows the size in kilobytes.
math(EXPR QV_SIZE_KB "(${QV_SAMPLE_SIZE} + 300000) / 1024")
add_custom_command(OUTPUT ${QV_INSTALLER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_STAGE}/qvScreenSaver ${CMAKE_BINARY_DIR}/packages
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QV_SAMPLE_FILES} ${QV_STAGE}/qvScreenSaver
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QV_STAGE}/qvScreenSaver/qvScreenSaver.txt
  COMMAND ${CMAKE_STRIP} -o ${QV_STAGE}/qvScreenSaver.scr $<TARGET_FILE:qvScreenSaver>
  COMMAND ${QV_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DSTAGE=${QV_STAGE}
          -DOUTFILE=${QV_INSTALLER} -DSIZE_KB=${QV_SIZE_KB}
          ${CMAKE_CURRENT_LIST_DIR}/qvScreenSaver.nsi
  DEPENDS qvScreenSaver ${QV_SAMPLE_FILES} ${CMAKE_CURRENT_LIST_DIR}/qvScreenSaver.nsi
          ${QV_STAGE}/qvScreenSaver.txt
  COMMENT "Building the Windows installer with NSIS")
add_custom_target(qv_installer ALL DEPENDS ${QV_INSTALLER})
