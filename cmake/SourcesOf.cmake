# The source files of targets, as absolute paths, for the builds that compile
# them again elsewhere (the web page's WebAssembly, the Python source
# distribution).
function(vemra_sources_of sources_var)
    set(sources)
    foreach(target IN LISTS ARGN)
        get_target_property(dir ${target} SOURCE_DIR)
        get_target_property(files ${target} SOURCES)
        foreach(file IN LISTS files)
            if(NOT IS_ABSOLUTE ${file})
                set(file ${dir}/${file})
            endif()
            list(APPEND sources ${file})
        endforeach()
    endforeach()
    set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()
