# Where installed files go, shared by every folder that installs its own
# targets beside their definitions.
include_guard(GLOBAL)

# Libraries install into Debian's multiarch folder (lib/x86_64-linux-gnu),
# under /usr and /usr/local alike.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

# The component library and the COM runtime are private to the calculator's
# package: they live in a folder of their own, which the programs and the
# server find relative to themselves (RUNPATH), so the prefix may move.
set(VEMRA_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/vemra)
file(RELATIVE_PATH vemra_private_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${VEMRA_PRIVATE_LIBDIR})
# INSTALL_RPATH of an installed program that loads the COM runtime.
set(VEMRA_PRIVATE_RPATH_FROM_BIN "\$ORIGIN/${vemra_private_from_bin}")
unset(vemra_private_from_bin)
