# Checks the built desktop entry and AppStream metainfo as the desktop reads
# them: both validators pass, and each language of the catalogue has its
# name, comment and keywords in the entry and its summary in the metainfo.
#   cmake -DDESKTOP=<file> -DMETAINFO=<file> -DTAGS=<tags> -DDESKTOP_VALIDATE=<program>
#         -DAPPSTREAMCLI=<program> -P CheckDesktopFiles.cmake
foreach(check "${DESKTOP_VALIDATE};${DESKTOP}" "${APPSTREAMCLI};validate;--no-net;${METAINFO}")
    execute_process(COMMAND ${check} RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${check} failed (${status}):\n${said}")
    endif()
endforeach()
file(READ ${DESKTOP} entry)
file(READ ${METAINFO} metainfo)
foreach(tag ${TAGS})
    foreach(key Name GenericName Comment Keywords)
        if(NOT entry MATCHES "\n${key}\\[${tag}\\]=[^\n]+")
            message(FATAL_ERROR "${DESKTOP} has no ${key}[${tag}]")
        endif()
    endforeach()
    if(NOT metainfo MATCHES "<summary xml:lang=\"${tag}\">[^<]+</summary>")
        message(FATAL_ERROR "${METAINFO} has no summary in ${tag}")
    endif()
endforeach()
