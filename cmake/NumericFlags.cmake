# Same digits on every machine: strict IEEE double arithmetic, no contraction
# into fused multiply-add, no fast-math. The native build, the Windows cross
# build and the web build include this file; VEMRA_NUMERIC_FLAGS holds the
# flags for a compiler that CMake does not drive itself (emcc in the web build).
include_guard(GLOBAL)
set(VEMRA_NUMERIC_FLAGS -ffp-contract=off -fno-fast-math)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${VEMRA_NUMERIC_FLAGS}>")
