# Same digits on every machine: strict IEEE double arithmetic, no contraction
# into fused multiply-add, no fast-math. The flags of each compiler family are
# written here and nowhere else. The native build, the Windows cross build and
# the web build include this file; VEMRA_NUMERIC_FLAGS holds the flags for a
# compiler that CMake does not drive itself (emcc in the web build).
include_guard(GLOBAL)
# GCC and Clang (emcc among them).
set(VEMRA_NUMERIC_FLAGS_GCC -ffp-contract=off -fno-fast-math)
set(VEMRA_NUMERIC_FLAGS_MSVC /fp:precise)
if(MSVC)
    set(VEMRA_NUMERIC_FLAGS ${VEMRA_NUMERIC_FLAGS_MSVC})
else()
    set(VEMRA_NUMERIC_FLAGS ${VEMRA_NUMERIC_FLAGS_GCC})
endif()
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${VEMRA_NUMERIC_FLAGS}>")

# The same flags for the packages that users compile without CMake (the Python
# source distribution, the R source package), which carry this file: one line
# per compiler family, its name and then its flags.
set(VEMRA_NUMERIC_FLAGS_MANIFEST ${CMAKE_BINARY_DIR}/NumericFlags.txt)
list(JOIN VEMRA_NUMERIC_FLAGS_GCC " " gcc_flags)
list(JOIN VEMRA_NUMERIC_FLAGS_MSVC " " msvc_flags)
file(GENERATE OUTPUT ${VEMRA_NUMERIC_FLAGS_MANIFEST} CONTENT
"# Numeric flags by compiler family: strict IEEE double arithmetic, no fused
# multiply-add, no fast-math, so that every build gives the same digits.
# gcc: GCC and Clang; msvc: the Visual C++ compiler.
gcc ${gcc_flags}
msvc ${msvc_flags}
")
unset(gcc_flags)
unset(msvc_flags)
