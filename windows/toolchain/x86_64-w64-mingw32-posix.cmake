# The x86_64 MinGW-w64 toolchain with the -posix compilers, whose standard library
# has threads (the column core and the memo use them).
include(${CMAKE_CURRENT_LIST_DIR}/x86_64-w64-mingw32.cmake)
set(CMAKE_C_COMPILER ${VEMRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEMRA_MINGW_TRIPLET}-g++-posix)
