# Renders the calculator's windows with the snapshot program into a folder of
# the build, in English and in Arabic, and checks that each picture was
# written. With -DUPDATE=ON (the vemra_screenshots target), or
# VEMRA_UPDATE_SCREENSHOTS=1 in the environment, the pictures replace the
# screenshots in docs/: the English main window the README's, and the three
# Arabic windows docs/linux-calculator-ar-<window>.png.
#   cmake -DSNAPSHOT=<program> -DOUT=<folder> -DDOCS=<docs folder> [-DUPDATE=ON] -P Screenshot.cmake
file(REMOVE_RECURSE ${OUT})
set(pictures main prefs about)
foreach(language en ar)
    set(folder ${OUT}/${language})
    execute_process(COMMAND ${SNAPSHOT} ${folder} ${language} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the snapshot program failed in ${language}: ${status}")
    endif()
    foreach(picture ${pictures})
        file(SIZE ${folder}/${picture}.png size)
        if(size LESS 1000)
            message(FATAL_ERROR "${language}/${picture}.png is missing or nearly empty (${size} bytes)")
        endif()
    endforeach()
endforeach()
if(UPDATE OR "$ENV{VEMRA_UPDATE_SCREENSHOTS}" STREQUAL "1")
    file(COPY_FILE ${OUT}/en/main.png ${DOCS}/linux-calculator.png)
    foreach(picture ${pictures})
        file(COPY_FILE ${OUT}/ar/${picture}.png ${DOCS}/linux-calculator-ar-${picture}.png)
    endforeach()
    message(STATUS "updated the screenshots in ${DOCS}")
endif()
