# Stages the R package: r/ as it is, plus whole folders of the tree copied into
# src/ at their places in the tree (the engine with its rules, the text rules
# they use, the column core; without their tests), so that they live in the
# tree once. Then R CMD build makes the source package.
#   cmake -DSOURCE=<tree> -DSTAGE=<dir> -DVERSION=<x.y.z> -P stage.cmake
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/r/ DESTINATION ${STAGE} PATTERN "CMakeLists.txt" EXCLUDE PATTERN "stage.cmake" EXCLUDE
     PATTERN "ctest" EXCLUDE PATTERN "bench" EXCLUDE PATTERN "DESCRIPTION.in" EXCLUDE)
# The package's version is the project's.
configure_file(${SOURCE}/r/DESCRIPTION.in ${STAGE}/DESCRIPTION @ONLY)
foreach(folder engine platform/text capi/columns)
    get_filename_component(parent ${STAGE}/src/${folder} DIRECTORY)
    file(COPY ${SOURCE}/${folder} DESTINATION ${parent} FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h"
         PATTERN "tests" EXCLUDE PATTERN "bench" EXCLUDE PATTERN "fuzz" EXCLUDE)
endforeach()
file(CHMOD ${STAGE}/configure ${STAGE}/cleanup PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
