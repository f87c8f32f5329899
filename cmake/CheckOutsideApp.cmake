cmake_minimum_required(VERSION 3.25)
# Fails when a tool or the fuzzer reaches into the window's library: when one
# links a target of src/app (APP_LINKS: "program:target" pairs found at
# configure time), or when a source under SOURCE_DIRS includes a header of
# src/app (APP_DIR).
set(faults "")
foreach(pair IN LISTS APP_LINKS)
  string(APPEND faults "\n  links ${pair}")
endforeach()

file(GLOB app_headers RELATIVE ${APP_DIR} ${APP_DIR}/*.h)
foreach(dir IN LISTS SOURCE_DIRS)
  file(GLOB_RECURSE sources ${dir}/*.cpp ${dir}/*.h)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      get_filename_component(name ${included} NAME)
      if(included MATCHES "^app/" OR name IN_LIST app_headers)
        string(APPEND faults "\n  ${source} includes ${included}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "outside the program, src/app is used:${faults}")
endif()
message(STATUS "tools and fuzzer: nothing of src/app linked or included")
