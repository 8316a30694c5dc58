# Fails when extracting the template again would change po/vemra.pot: a text
# was marked, changed or removed without `cmake --build <build> --target
# vemra_update_pot`.
#   cmake -DSOURCE=<tree> -DXGETTEXT=<program> -DWORK=<folder> -P CheckPot.cmake
set(OUTPUT ${WORK}/vemra.pot)
include(${CMAKE_CURRENT_LIST_DIR}/ExtractPot.cmake)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE}/po/vemra.pot ${OUTPUT} RESULT_VARIABLE differs)
if(differs)
    execute_process(COMMAND diff -u ${SOURCE}/po/vemra.pot ${OUTPUT})
    message(FATAL_ERROR "po/vemra.pot is not what the sources give; run the target vemra_update_pot and commit po/")
endif()
