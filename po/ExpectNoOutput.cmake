# Runs a program and fails when it fails, or when it writes anything but the
# lines that match ACCEPT (a regular expression; none when empty):
#   cmake -DPROGRAM=<program> -DARGUMENTS=<arg|arg...> [-DACCEPT=<regex>] [-DMISSING=<advice>]
#         -P ExpectNoOutput.cmake
# A program that is not installed fails the check with MISSING's advice.
if(NOT PROGRAM OR PROGRAM MATCHES "-NOTFOUND$")
    message(FATAL_ERROR "The check's program is not installed: ${MISSING}")
endif()
string(REPLACE "|" ";" arguments "${ARGUMENTS}")
set(COMMAND ${PROGRAM} ${arguments})
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${COMMAND} failed (${result}):\n${output}${errors}")
endif()
string(REPLACE "\n" ";" lines "${output}")
set(unexpected)
foreach(line IN LISTS lines)
    if(line STREQUAL "" OR (ACCEPT AND line MATCHES "${ACCEPT}"))
        continue()
    endif()
    string(APPEND unexpected "${line}\n")
endforeach()
if(unexpected)
    message(FATAL_ERROR "${COMMAND} reports:\n${unexpected}")
endif()
