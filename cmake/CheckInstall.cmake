# cmake -DBUILD_DIR=... -DSTAGE=... -DVALIDATE=... -P CheckInstall.cmake
# Installs the build into a staging directory, as `make install DESTDIR=...`
# does, and checks the layout of a desktop entry there.
file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix /usr/local
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(root "${STAGE}/usr/local")
foreach(path bin/token-monitor share/applications/token-monitor.desktop
    share/icons/hicolor/scalable/apps/token-monitor.svg)
  if(NOT EXISTS "${root}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS "${root}/share/applications/token-monitor.desktop" exec_line REGEX "^Exec=")
file(STRINGS "${root}/share/applications/token-monitor.desktop" icon_line REGEX "^Icon=")
if(NOT exec_line STREQUAL "Exec=token-monitor" OR NOT icon_line STREQUAL "Icon=token-monitor")
  message(FATAL_ERROR "the entry must start token-monitor with its icon: ${exec_line} ${icon_line}")
endif()
execute_process(COMMAND ${VALIDATE} "${root}/share/applications/token-monitor.desktop"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()
file(REMOVE_RECURSE "${STAGE}")
