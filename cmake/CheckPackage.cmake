# cmake -DBUILD_DIR=... -DOUT=... -DCPACK=... -DVERSION=... -P CheckPackage.cmake
# Packs the build as `make package` does, unpacks both packages (dpkg-deb -x,
# nothing is installed on the machine), checks their files and dependencies,
# and starts the unpacked monitor offscreen: it must come up, and close on
# SIGTERM with its three lines and exit status 0.
file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${CPACK}" -G DEB -B "${OUT}" WORKING_DIRECTORY "${BUILD_DIR}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
  OUTPUT_STRIP_TRAILING_WHITESPACE)

function(unpack package expected_files absent_files)
  set(deb "${OUT}/${package}_${VERSION}_${arch}.deb")
  if(NOT EXISTS "${deb}")
    message(FATAL_ERROR "no package ${deb}")
  endif()
  execute_process(COMMAND dpkg-deb -x "${deb}" "${OUT}/${package}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -x ${deb} failed")
  endif()
  foreach(path ${expected_files} share/doc/${package}/copyright share/doc/${package}/changelog.gz)
    if(NOT EXISTS "${OUT}/${package}/usr/${path}")
      message(FATAL_ERROR "${package} lacks /usr/${path}")
    endif()
  endforeach()
  foreach(path ${absent_files})
    if(EXISTS "${OUT}/${package}/usr/${path}")
      message(FATAL_ERROR "${package} must not hold /usr/${path}")
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb -I "${deb}" OUTPUT_VARIABLE info)
  string(REGEX MATCH "\n Depends: [^\n]*" depends "${info}")
  set(depends "${depends}" PARENT_SCOPE)
endfunction()

unpack(token-monitor
  "bin/token-monitor;share/applications/token-monitor.desktop;share/icons/hicolor/scalable/apps/token-monitor.svg;share/man/man1/token-monitor.1.gz"
  "bin/stream-recorder;bin/stream-simulator;bin/token-backtest")
# What dpkg-shlibdeps found from the binary (Abseil's shared libraries, of the
# name index, among them), and the three the monitor needs besides.
foreach(needed ca-certificates fonts-noto-cjk qt6-translations-l10n libqt6widgets6 libqt6websockets6
    libc6 libabsl20220623 ${ALLOCATOR_PACKAGE})
  if(NOT depends MATCHES "[ ,]${needed}[ ,(]|[ ,]${needed}$")
    message(FATAL_ERROR "token-monitor does not depend on ${needed}:${depends}")
  endif()
endforeach()

unpack(token-monitor-tools
  "bin/stream-recorder;bin/stream-simulator;bin/token-backtest;share/man/man1/stream-recorder.1.gz;share/man/man1/stream-simulator.1.gz;share/man/man1/token-backtest.1.gz"
  "bin/token-monitor")
foreach(needed libqt6websockets6 libqt6network6)
  if(NOT depends MATCHES "[ ,]${needed}[ ,(]")
    message(FATAL_ERROR "token-monitor-tools does not depend on ${needed}:${depends}")
  endif()
endforeach()

# --version answers without a window; then the monitor is started as a user
# would start it. No market service is reachable here; it shows the
# failure and waits to retry, which is still a running window to close.
execute_process(COMMAND "${OUT}/token-monitor/usr/bin/token-monitor" --version
  RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^[^\n]+ [0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "token-monitor --version ended with ${result}, printing:\n${output}")
endif()
execute_process(COMMAND timeout --preserve-status -s TERM 4
    "${OUT}/token-monitor/usr/bin/token-monitor"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(close_lines "Close event triggered. Shutting down...\nCancelling background task...\nEvent loop closed.\n")
if(NOT result EQUAL 0 OR NOT output STREQUAL close_lines)
  message(FATAL_ERROR "the unpacked monitor ended with ${result}, printing:\n${output}\n${errors}")
endif()
file(REMOVE_RECURSE "${OUT}")
