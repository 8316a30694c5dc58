# The COM adapter's sources, relative to app/com/: what the native build and
# the Windows calculator's cross build compile.
set(VEMRA_APP_COM_SOURCES
    ComCalculation.cpp
)
