# What every MinGW-w64 cross build of the tree shares (the component and the
# calculator in windows/cross, vemra.dll in capi/cross, the worksheet add-in in
# excel/cross): C++20 with the house warnings and the numeric flags, warnings as
# errors when asked for, and MINPACK as a static library compiled from Debian's
# cminpack source.
# Needs VEMRA_SOURCE_DIR, the checkout whose sources are built.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wall> $<$<COMPILE_LANGUAGE:CXX>:-Wextra>)
include(${VEMRA_SOURCE_DIR}/cmake/NumericFlags.cmake)
# As in the Linux build: warnings are errors only when asked for.
option(VEMRA_WERROR "Treat compiler warnings as errors" OFF)
if(VEMRA_WERROR)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()

# MINPACK as the static library `target`.
include(${VEMRA_SOURCE_DIR}/cmake/Minpack.cmake)
function(vemra_cross_minpack target)
    set(minpack_dir ${CMAKE_CURRENT_BINARY_DIR}/minpack)
    vemra_unpack_minpack(${minpack_dir} minpack_sources cminpack_missing)
    if(cminpack_missing)
        message(FATAL_ERROR "${cminpack_missing}")
    endif()
    add_library(${target} STATIC ${minpack_sources})
    target_include_directories(${target} PUBLIC ${minpack_dir})
    target_compile_definitions(${target} PUBLIC CMINPACK_NO_DLL)
    # Foreign code: compiled as its makers wrote it, warnings off.
    target_compile_options(${target} PRIVATE -w)
endfunction()
