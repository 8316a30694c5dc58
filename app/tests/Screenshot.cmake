# Renders the calculator's windows with the snapshot program into a folder of
# the build and checks that each picture was written. With
# VEMRA_UPDATE_SCREENSHOTS=1 in the environment the main window's picture
# replaces the README's screenshot in docs/.
#   cmake -DSNAPSHOT=<program> -DOUT=<folder> -DDOCS=<docs folder> -P Screenshot.cmake
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${SNAPSHOT} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the snapshot program failed: ${status}")
endif()
foreach(picture main prefs about)
    file(SIZE ${OUT}/${picture}.png size)
    if(size LESS 1000)
        message(FATAL_ERROR "${picture}.png is missing or nearly empty (${size} bytes)")
    endif()
endforeach()
if("$ENV{VEMRA_UPDATE_SCREENSHOTS}" STREQUAL "1")
    file(COPY_FILE ${OUT}/main.png ${DOCS}/linux-calculator.png)
    message(STATUS "updated ${DOCS}/linux-calculator.png")
endif()
