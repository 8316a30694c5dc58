# Stages the R package: r/ as it is, plus the sources of the libraries it
# compiles, each library's own list copied into src/ at their places in the
# tree with the headers of their folders (the engine with its rules, the text
# rules they use, the column core; without their tests), so that they live in
# the tree once, the catalogues the build compiled from the PO files and
# embedded in a source (CATALOGUES, with its header), and the build's numeric
# flags into tools/. Then R CMD build makes the source package.
#   cmake -DSOURCE=<tree> -DSTAGE=<dir> -DVERSION=<x.y.z> -DNUMERIC_FLAGS=<manifest>
#         -DCATALOGUES=<EmbeddedCatalogues.cpp> -P stage.cmake
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/r/ DESTINATION ${STAGE} PATTERN "CMakeLists.txt" EXCLUDE PATTERN "stage.cmake" EXCLUDE
     PATTERN "ctest" EXCLUDE PATTERN "bench" EXCLUDE PATTERN "DESCRIPTION.in" EXCLUDE)
# The package's version is the project's.
configure_file(${SOURCE}/r/DESCRIPTION.in ${STAGE}/DESCRIPTION @ONLY)
foreach(folder engine platform/text capi/columns)
    get_filename_component(parent ${STAGE}/src/${folder} DIRECTORY)
    file(COPY ${SOURCE}/${folder} DESTINATION ${parent} FILES_MATCHING PATTERN "*.h"
         PATTERN "tests" EXCLUDE PATTERN "bench" EXCLUDE PATTERN "fuzz" EXCLUDE)
endforeach()
# Each library's folder and the list its Sources.cmake sets.
set(libraries engine VEMRA_ENGINE_SOURCES engine/rules VEMRA_RULES_SOURCES engine/rules VEMRA_TRANSLATION_SOURCES
              capi/columns VEMRA_COLUMNS_SOURCES)
while(libraries)
    list(POP_FRONT libraries folder list_name)
    include(${SOURCE}/${folder}/Sources.cmake)
    foreach(file IN LISTS ${list_name})
        get_filename_component(parent ${STAGE}/src/${folder}/${file} DIRECTORY)
        file(COPY ${SOURCE}/${folder}/${file} DESTINATION ${parent})
    endforeach()
endwhile()
file(COPY ${SOURCE}/po/EmbeddedCatalogues.h ${CATALOGUES} DESTINATION ${STAGE}/src/po)
# configure reads the flags of the compiler R names from here.
file(MAKE_DIRECTORY ${STAGE}/tools)
file(COPY_FILE ${NUMERIC_FLAGS} ${STAGE}/tools/NumericFlags.txt)
file(CHMOD ${STAGE}/configure ${STAGE}/cleanup PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
