# The component library's own sources, relative to server/: what the native
# build and the Windows cross build compile around the engine.
set(VEMRA_SERVER_SOURCES
    Module.cpp
    Registration.cpp
    ReportError.cpp
    VEMRA.cpp
    VEMRACore.cpp
)
