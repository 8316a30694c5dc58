# Unpacks the checked cminpack upstream tarball TARBALL into DEST, without its
# top folder: the sources, the headers and MINPACK's copyright notice, which
# goes with every program built from them. Then touches STAMP. Run with
# cmake -P by the MINPACK recipe.
foreach(required TARBALL DEST STAMP)
    if(NOT ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()
set(unpacked ${DEST}/.unpacked)
file(REMOVE_RECURSE ${unpacked})
file(ARCHIVE_EXTRACT INPUT ${TARBALL} DESTINATION ${unpacked})
file(GLOB top LIST_DIRECTORIES true ${unpacked}/cminpack-*)
file(GLOB sources ${top}/*.c ${top}/*.h ${top}/CopyrightMINPACK.txt)
file(COPY ${sources} DESTINATION ${DEST})
file(REMOVE_RECURSE ${unpacked})
file(TOUCH ${STAMP})
