# One GoogleTest program and the CTest tests found in it, one per test case.
#
#   vemra_add_test(NAME target SOURCES file...
#                  [LIBS target...]          linked privately
#                  [INCLUDES folder...]      private include folders
#                  [DEFINITIONS name=value...]
#                  [DEPENDS target...]       built first (programs the tests run)
#                  [LABELS label...]         on every test of the program
#                  [ENVIRONMENT name=value...]
#                  [DISCOVERY_TIMEOUT seconds]
#                  [PREFIX text]             before the name of every test
#                  [OWN_MAIN])               the sources hold main(); else GoogleTest's
#
# Labels and environment are set by a script CTest reads after the list of tests, since
# gtest_discover_tests cannot hand on properties with more than one value.
function(vemra_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 ARG "OWN_MAIN" "NAME;DISCOVERY_TIMEOUT;PREFIX"
                          "SOURCES;LIBS;INCLUDES;DEFINITIONS;DEPENDS;LABELS;ENVIRONMENT")
    if(NOT ARG_NAME OR NOT ARG_SOURCES OR ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vemra_add_test: NAME and SOURCES, and no other arguments: ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    set(main GTest::gtest_main)
    if(ARG_OWN_MAIN)
        set(main GTest::gtest)
    endif()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} ${main})
    if(ARG_INCLUDES)
        target_include_directories(${ARG_NAME} PRIVATE ${ARG_INCLUDES})
    endif()
    if(ARG_DEFINITIONS)
        target_compile_definitions(${ARG_NAME} PRIVATE ${ARG_DEFINITIONS})
    endif()
    if(ARG_DEPENDS)
        add_dependencies(${ARG_NAME} ${ARG_DEPENDS})
    endif()
    set(discovery)
    if(ARG_DISCOVERY_TIMEOUT)
        list(APPEND discovery DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
    endif()
    if(ARG_PREFIX)
        list(APPEND discovery TEST_PREFIX ${ARG_PREFIX})
    endif()
    gtest_discover_tests(${ARG_NAME} NO_PRETTY_VALUES ${discovery} TEST_LIST ${ARG_NAME}_TESTS)
    set(properties)
    if(ARG_LABELS)
        string(APPEND properties " LABELS [==[${ARG_LABELS}]==]")
    endif()
    if(ARG_ENVIRONMENT)
        string(APPEND properties " ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]")
    endif()
    if(properties)
        set(script ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_properties.cmake)
        file(WRITE ${script}
             "if(${ARG_NAME}_TESTS)\n    set_tests_properties(\${${ARG_NAME}_TESTS} PROPERTIES${properties})\nendif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
    endif()
endfunction()
