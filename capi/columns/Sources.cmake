# The column core's sources, relative to capi/columns/: what the native build,
# the Python source distribution and the R package compile.
set(VEMRA_COLUMNS_SOURCES
    Columns.cpp
    PackageTexts.cpp
)
