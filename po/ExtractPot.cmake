# Extracts the catalogue's template from the tree's C and C++ sources and
# from the desktop entry and AppStream metainfo templates:
#   cmake -DSOURCE=<tree> -DXGETTEXT=<program> -DOUTPUT=<file.pot> -P ExtractPot.cmake
# The sources' texts are those marked N_("text") and NC_("context", "text");
# a comment "TRANSLATORS: ..." just before one goes to the translators. The
# desktop files' texts are those their formats translate (Name, GenericName,
# Comment, Keywords; name, summary, description). The output is sorted, names
# files without line numbers and has no creation date, so that extracting an
# unchanged tree again gives the same bytes.
cmake_policy(SET CMP0009 NEW)
foreach(variable SOURCE XGETTEXT OUTPUT)
    if(NOT ${variable})
        message(FATAL_ERROR "ExtractPot.cmake: ${variable} is not set")
    endif()
endforeach()

# The folders with a face or a rule; tests, benchmarks and fuzzers hold no
# texts for users.
set(folders engine platform server app fhir tools capi calc excel windows web python r packaging)
set(sources)
foreach(folder ${folders})
    file(GLOB_RECURSE found RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp ${SOURCE}/${folder}/*.c)
    list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "/(tests|bench|fuzz)/")
list(SORT sources)
list(JOIN sources "\n" listing)
set(list_file ${OUTPUT}.sources)
file(WRITE ${list_file} "${listing}\n")

execute_process(
    COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword --keyword=N_ --keyword=NC_:1c,2
            --add-comments=TRANSLATORS: --sort-output --add-location=file --package-name=VEMRA --msgid-bugs-address=vemra-support@example.org
            --files-from=${list_file} --output=${OUTPUT}.new
    WORKING_DIRECTORY ${SOURCE}
    RESULT_VARIABLE result)
file(REMOVE ${list_file})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "xgettext failed (${result})")
endif()

# The desktop entries and metainfo templates of the same folders, each read
# in the format its name ends in (".in" aside).
set(desktop_files)
foreach(folder ${folders})
    file(GLOB_RECURSE found RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.desktop.in ${SOURCE}/${folder}/*.metainfo.xml.in)
    list(APPEND desktop_files ${found})
endforeach()
list(FILTER desktop_files EXCLUDE REGEX "/(tests|bench|fuzz)/")
list(SORT desktop_files)
execute_process(
    COMMAND ${XGETTEXT} --from-code=UTF-8 --join-existing --sort-output --add-location=file --package-name=VEMRA
            --msgid-bugs-address=vemra-support@example.org --output=${OUTPUT}.new ${desktop_files}
    WORKING_DIRECTORY ${SOURCE}
    RESULT_VARIABLE result
    # Only a failure's: joining warns that a template's charset is not yet named.
    ERROR_VARIABLE warnings)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "xgettext failed on the desktop files (${result}): ${warnings}")
endif()
file(READ ${OUTPUT}.new pot)
file(REMOVE ${OUTPUT}.new)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" pot "${pot}")
file(WRITE ${OUTPUT} "${pot}")
