# cmake -DMONITOR=<token-monitor> -DALLOCATOR=<library name> -P CheckAllocator.cmake
# Starts the monitor for --version with the dynamic linker telling each
# binding, and fails unless malloc, free and operator new are bound to
# ALLOCATOR wherever they are looked up.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=bindings "${MONITOR}" --version
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE bindings)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "token-monitor --version failed: ${result}")
endif()
foreach(symbol malloc free _Znwm)
  string(REGEX MATCHALL "to [^ ]+ \\[[0-9]+\\]: normal symbol `${symbol}'" bound "${bindings}")
  list(LENGTH bound count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no binding of ${symbol} was told")
  endif()
  foreach(binding ${bound})
    if(NOT binding MATCHES "/${ALLOCATOR}\\.so")
      message(FATAL_ERROR "${symbol} is bound elsewhere: ${binding}")
    endif()
  endforeach()
  message(STATUS "${symbol}: ${count} bindings, all to ${ALLOCATOR}")
endforeach()
