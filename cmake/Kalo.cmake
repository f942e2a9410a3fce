# One subsystem folder gives two libraries: <name>_logic (QtCore and QtSql only, so a
# widget include there fails to build) and <name>_screens. Sources are picked up by
# folder so that adding a unit needs no edit here.
function(kalo_subsystem name)
    cmake_parse_arguments(ARG "" "" "LOGIC_DEPS;SCREEN_DEPS" ${ARGN})
    file(GLOB logic_src CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/logic/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/logic/*.h")
    add_library(${name}_logic STATIC ${logic_src})
    target_include_directories(${name}_logic PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name}_logic PUBLIC Qt6::Core Qt6::Sql ${ARG_LOGIC_DEPS})

    file(GLOB screen_src CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.h"
        "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.qrc")
    if(screen_src)
        add_library(${name}_screens STATIC ${screen_src})
        target_link_libraries(${name}_screens PUBLIC ${name}_logic Qt6::Widgets Qt6::PrintSupport
            ${ARG_SCREEN_DEPS})
    endif()
endfunction()

# Every tests/tst_<area>.cpp is one Qt Test program, run offscreen by ctest.
function(kalo_tests name)
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp")
    foreach(src IN LISTS tests)
        get_filename_component(base "${src}" NAME_WE)
        set(target "${name}_${base}")
        add_executable(${target} "${src}")
        set_target_properties(${target} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
        target_link_libraries(${target} PRIVATE kalo_test_support ${ARGN})
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALO_SOURCE_DIR=${PROJECT_SOURCE_DIR};KALO_BUILD_BIN=${KALO_PROGRAM_DIR};KALO_SETTINGS_DIR=${CMAKE_BINARY_DIR}/test-settings/${target}"
            TIMEOUT 600)
    endforeach()
endfunction()
