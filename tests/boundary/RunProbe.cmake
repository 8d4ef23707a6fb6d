# cmake -DPROBE_TREE=DIR -DPROBE_TARGET=NAME -DPROBE_EXPECT_FILE=FILE -P RunProbe.cmake
#
# Builds one include probe in the build tree and judges it. FILE sets
# PROBE_EXPECT: empty when the probe must build, else the regexes of which
# the failed build's output must match one. A probe that passes prints
# nothing; one that fails prints the build's whole output and why it failed,
# and exits non-zero.
include(${PROBE_EXPECT_FILE})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${PROBE_TREE} --target ${PROBE_TARGET}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

if(PROBE_EXPECT STREQUAL "")
  if(result EQUAL 0)
    return()
  endif()
  set(why "${PROBE_TARGET} must build, and its build failed (${result})")
elseif(result EQUAL 0)
  set(why "${PROBE_TARGET} must not build, and it built")
else()
  foreach(pattern IN LISTS PROBE_EXPECT)
    if(output MATCHES "${pattern}")
      return()
    endif()
  endforeach()
  set(why "${PROBE_TARGET} failed to build for another reason than the expected one: ${PROBE_EXPECT}")
endif()
message("${output}")
message(FATAL_ERROR "${why}")
