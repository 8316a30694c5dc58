# The C library's sources, relative to capi/: what the native build and the
# web page compile.
set(VEMRA_CAPI_SOURCES
    vemra.cpp
)
