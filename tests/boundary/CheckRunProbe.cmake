# cmake -DPROBE_TREE=DIR -DPROBE_TARGET=NAME -DPROBE_DIR=DIR -P CheckRunProbe.cmake
#
# RunProbe.cmake against wrong expectations of one probe that must fail
# because a header is missing (NAME): told that the probe must build, told
# another reason, and told that a probe which builds (NAME's library's own)
# must fail. Each time RunProbe.cmake must exit non-zero and say why, the
# first two times with the compiler's own output. With the probe's own
# expectation it must pass and print nothing. Prints nothing when all holds.
string(REGEX REPLACE "_[a-z]+$" "_own" own ${PROBE_TARGET})
set(cases
    "${PROBE_TARGET}|set(PROBE_EXPECT \"\")|must build, and its build failed|No such file|file not found"
    "${PROBE_TARGET}|set(PROBE_EXPECT \"no such text\")|for another reason|No such file|file not found"
    "${own}|set(PROBE_EXPECT \"No such file\")|must not build, and it built")
set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 target)
  list(GET fields 1 expect)
  list(GET fields 2 why)
  set(compiler "")
  list(LENGTH fields count)
  if(count GREATER 3)
    list(SUBLIST fields 3 -1 compiler)
  endif()
  file(WRITE ${PROBE_DIR}/check-run-probe.expect.cmake "${expect}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DPROBE_TREE=${PROBE_TREE} -DPROBE_TARGET=${target}
                          -DPROBE_EXPECT_FILE=${PROBE_DIR}/check-run-probe.expect.cmake
                          -P ${CMAKE_CURRENT_LIST_DIR}/RunProbe.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    string(APPEND failures "${target} with '${expect}': RunProbe.cmake passed\n")
  elseif(NOT output MATCHES "${why}")
    string(APPEND failures "${target} with '${expect}': no '${why}' in:\n${output}\n")
  elseif(compiler)
    string(REPLACE ";" "|" either "${compiler}")
    if(NOT output MATCHES "${either}")
      string(APPEND failures "${target} with '${expect}': no compiler output in:\n${output}\n")
    endif()
  endif()
endforeach()
file(REMOVE ${PROBE_DIR}/check-run-probe.expect.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -DPROBE_TREE=${PROBE_TREE} -DPROBE_TARGET=${PROBE_TARGET}
                        -DPROBE_EXPECT_FILE=${PROBE_DIR}/${PROBE_TARGET}.expect.cmake
                        -P ${CMAKE_CURRENT_LIST_DIR}/RunProbe.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  string(APPEND failures "${PROBE_TARGET} as expected: exit ${result}, output:\n${output}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
