# MINPACK for the builds that compile it themselves (the Windows cross build and
# the web build): the routines hybrd1 needs, from the upstream tarball of
# Debian's cminpack source package. `make deps` fetches that package into
# VEMRA_CMINPACK_SOURCE_DIR; the builds only check that it is there.

set(VEMRA_MINPACK_ROUTINES hybrd1 hybrd dogleg enorm fdjac1 qform qrfac r1mpyq r1updt dpmpar)
set(VEMRA_CMINPACK_FETCH ${CMAKE_CURRENT_LIST_DIR}/fetch-cminpack-source.sh)
get_filename_component(default_source_dir "${CMAKE_CURRENT_LIST_DIR}/../third_party/cminpack" ABSOLUTE)
set(VEMRA_CMINPACK_SOURCE_DIR "${default_source_dir}" CACHE PATH
    "Folder of Debian's cminpack source package, fetched by make deps")
unset(default_source_dir)

# Sets TARBALL_VAR to the checked tarball and REASON_VAR to "", or TARBALL_VAR
# to "" and REASON_VAR to why there is none and which command fetches it.
function(vemra_find_cminpack_source tarball_var reason_var)
    execute_process(COMMAND ${VEMRA_CMINPACK_FETCH} --check ${VEMRA_CMINPACK_SOURCE_DIR}
        RESULT_VARIABLE status
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0)
        set(${tarball_var} "${found}" PARENT_SCOPE)
        set(${reason_var} "" PARENT_SCOPE)
    else()
        set(${tarball_var} "" PARENT_SCOPE)
        set(${reason_var} "${reason}" PARENT_SCOPE)
    endif()
endfunction()

# Unpacks TARBALL into DEST when built and sets SOURCES_VAR to the routines'
# C files there; DEST is also the folder of their headers and of MINPACK's
# copyright notice, CopyrightMINPACK.txt.
function(vemra_minpack_sources tarball dest sources_var)
    set(stamp ${dest}/.extracted)
    list(TRANSFORM VEMRA_MINPACK_ROUTINES PREPEND ${dest}/ OUTPUT_VARIABLE sources)
    list(TRANSFORM sources APPEND .c)
    add_custom_command(OUTPUT ${stamp} ${sources} ${dest}/CopyrightMINPACK.txt
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
        COMMAND ${CMAKE_COMMAND} -DTARBALL=${tarball} -DDEST=${dest} -DSTAMP=${stamp}
                -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ExtractCminpack.cmake
        DEPENDS ${tarball} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ExtractCminpack.cmake
        COMMENT "Unpacking the cminpack source"
        VERBATIM)
    set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

# Both steps: the routines' C files unpacked into DEST (SOURCES_VAR), or,
# where the source package is missing, REASON_VAR set to why.
function(vemra_unpack_minpack dest sources_var reason_var)
    vemra_find_cminpack_source(tarball reason)
    set(${reason_var} "${reason}" PARENT_SCOPE)
    if(reason)
        return()
    endif()
    vemra_minpack_sources(${tarball} ${dest} sources)
    set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()
