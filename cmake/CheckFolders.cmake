# The folders of checks beside a part's sources, each where it exists and
# its switch is on: tests/ (BUILD_TESTING), bench/ (VEMRA_BUILD_BENCHMARKS)
# and fuzz/ (VEMRA_FUZZ).
function(vemra_add_check_folders)
    foreach(pair "tests;BUILD_TESTING" "bench;VEMRA_BUILD_BENCHMARKS" "fuzz;VEMRA_FUZZ")
        list(GET pair 0 folder)
        list(GET pair 1 switch)
        if(${switch} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()
