# Stages the R package: r/ as it is, plus the engine with its rules (the
# number formatter among them), the batch's rules, the text rules they use and the column core copied
# from the tree into src/, so that they live in the tree once. Then R CMD build makes the source package.
#   cmake -DSOURCE=<tree> -DSTAGE=<dir> -DVERSION=<x.y.z> -P stage.cmake
file(REMOVE_RECURSE ${STAGE})
file(COPY ${SOURCE}/r/ DESTINATION ${STAGE} PATTERN "CMakeLists.txt" EXCLUDE PATTERN "stage.cmake" EXCLUDE
     PATTERN "ctest" EXCLUDE PATTERN "bench" EXCLUDE PATTERN "DESCRIPTION.in" EXCLUDE)
# The package's version is the project's.
configure_file(${SOURCE}/r/DESCRIPTION.in ${STAGE}/DESCRIPTION @ONLY)
file(COPY ${SOURCE}/engine DESTINATION ${STAGE}/src FILES_MATCHING PATTERN "*.cpp" PATTERN "*.h"
     PATTERN "tests" EXCLUDE PATTERN "bench" EXCLUDE)
file(COPY ${SOURCE}/tools/vemra/BatchRules.cpp ${SOURCE}/tools/vemra/BatchRules.h DESTINATION ${STAGE}/src/batch)
file(COPY ${SOURCE}/platform/text/AsciiText.h DESTINATION ${STAGE}/src/platform/text)
file(COPY ${SOURCE}/capi/columns/Columns.cpp ${SOURCE}/capi/columns/Columns.h DESTINATION ${STAGE}/src/columns)
file(CHMOD ${STAGE}/configure ${STAGE}/cleanup PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
