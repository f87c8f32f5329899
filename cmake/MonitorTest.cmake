# monitor_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Adds a Qt Test executable and registers it with CTest, headless.
function(monitor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    MONITOR_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/support")
  # Heavy simulations in tests shrink under the sanitizers' slowdown.
  if(MONITOR_ASAN)
    target_compile_definitions(${name} PRIVATE MONITOR_SANITIZED_BUILD)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen_screen.json"
    TIMEOUT 120)
endfunction()
