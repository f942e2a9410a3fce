# Build rules shared by every subsystem: the logic/screens split, the include walls and the
# test programs.

# ---------------------------------------------------------------- include walls
# A logic target must not be able to reach a widget or a screen even by a slip of an
# include. Qt's targets put Qt's parent include folder on the path, which makes
# <QtWidgets/QMessageBox> resolve whatever a target links, and the repository root makes
# "core/screens/..." resolve. So logic targets get Qt through the targets made here: the
# same libraries, definitions and options as Qt's own targets, but includes only of the
# module itself, and the "QtX/" prefix through a staged folder that holds just that module.
set(KALO_STAGE_DIR "${CMAKE_BINARY_DIR}/include-walls")

# The folder of Qt module `module`'s own headers (".../qt6/QtCore").
function(kalo_qt_module_dir module out)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    foreach(d IN LISTS dirs)
        get_filename_component(leaf "${d}" NAME)
        if(leaf STREQUAL "Qt${module}")
            set(${out} "${d}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no header folder Qt${module} among the includes of Qt6::${module}")
endfunction()

# kalo_qt_walled_<module>: Qt6::<module> for a logic target.
function(kalo_qt_walled module)
    set(target kalo_qt_walled_${module})
    if(TARGET ${target})
        return()
    endif()
    if(module MATCHES "^(Gui|Widgets|PrintSupport|OpenGL|OpenGLWidgets|Charts|MultimediaWidgets)$")
        message(FATAL_ERROR "Qt6::${module} is a widget module: logic links QtCore and QtSql only")
    endif()
    kalo_qt_module_dir(${module} moddir)
    set(stage "${KALO_STAGE_DIR}/qt/${module}")
    file(MAKE_DIRECTORY "${stage}")
    file(CREATE_LINK "${moddir}" "${stage}/Qt${module}" SYMBOLIC)

    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE "$<LINK_ONLY:Qt6::${module}>")
    target_include_directories(${target} SYSTEM INTERFACE "${stage}" "${moddir}")
    foreach(prop COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES)
        get_target_property(v Qt6::${module} INTERFACE_${prop})
        if(v)
            set_property(TARGET ${target} APPEND PROPERTY INTERFACE_${prop} "${v}")
        endif()
    endforeach()
    # What every module takes from Qt6::Core and Qt6::Platform: the platform definitions
    # header (mkspecs), the language level and Core's own definitions.
    if(module STREQUAL "Core")
        get_target_property(platform_dirs Qt6::Platform INTERFACE_INCLUDE_DIRECTORIES)
        foreach(d IN LISTS platform_dirs)
            if(d MATCHES "/mkspecs/")
                target_include_directories(${target} SYSTEM INTERFACE "${d}")
            endif()
        endforeach()
        get_target_property(v Qt6::Platform INTERFACE_COMPILE_FEATURES)
        if(v)
            set_property(TARGET ${target} APPEND PROPERTY INTERFACE_COMPILE_FEATURES "${v}")
        endif()
    else()
        kalo_qt_walled(Core)
        target_link_libraries(${target} INTERFACE kalo_qt_walled_Core)
    endif()
endfunction()

# Points `stage`/`sub` at the source folder `sub` (a symbolic link), so that a target whose
# include root is `stage` sees that folder and nothing else of the repository.
function(kalo_stage_folder stage sub)
    get_filename_component(parent "${stage}/${sub}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${sub}" "${stage}/${sub}" SYMBOLIC)
endfunction()

# Replaces Qt6::X among a logic target's dependencies with its walled form.
function(kalo_walled_deps out)
    set(deps)
    foreach(d IN LISTS ARGN)
        if(d MATCHES "^Qt6::(.+)$")
            kalo_qt_walled(${CMAKE_MATCH_1})
            list(APPEND deps kalo_qt_walled_${CMAKE_MATCH_1})
        else()
            list(APPEND deps ${d})
        endif()
    endforeach()
    set(${out} ${deps} PARENT_SCOPE)
endfunction()

# A logic library `target` of folder `folder` (relative to the repository root): its own
# include root holds only that folder; the folders of the logic it builds on come through
# the include roots of their own targets, which it links.
function(kalo_logic_library target folder)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(stage "${KALO_STAGE_DIR}/${target}")
    kalo_stage_folder("${stage}" "${folder}")
    kalo_walled_deps(deps Qt6::Core Qt6::Sql ${ARG_DEPS})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${stage}")
    target_link_libraries(${target} PUBLIC ${deps})
    kalo_autogen_follows_sources(${target})
endfunction()

# moc and uic run again only when a file they scanned before changes, so a unit added to a
# folder (which re-runs cmake through the folder glob) would be left out of moc until a
# clean build. Their step also runs again when a list file of the target's folder changes:
# so the target's sources are written to a small list file, rewritten only when the list
# changes, and read back here.
function(kalo_autogen_follows_sources target)
    get_target_property(srcs ${target} SOURCES)
    list(SORT srcs)
    string(REPLACE ";" "\n#   " text "${srcs}")
    set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.cmake")
    file(CONFIGURE OUTPUT "${list_file}" CONTENT "# Sources of ${target}:\n#   ${text}\n" @ONLY)
    include("${list_file}")
    # A build folder whose moc step ran before it knew the list runs that step once more.
    set(deps "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/deps")
    if(EXISTS "${deps}")
        file(STRINGS "${deps}" known REGEX "_sources\\.cmake")
        if(NOT known)
            file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        endif()
    endif()
endfunction()

# ---------------------------------------------------------------- subsystems
# One subsystem folder gives two libraries: <name>_logic (QtCore and QtSql only, behind the
# walls above) and <name>_screens. Sources and forms are picked up by folder so that adding
# a unit needs no edit here.
function(kalo_subsystem name)
    cmake_parse_arguments(ARG "" "" "LOGIC_DEPS;SCREEN_DEPS" ${ARGN})
    file(GLOB logic_src CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/logic/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/logic/*.h")
    kalo_logic_library(${name}_logic "${name}/logic" SOURCES ${logic_src} DEPS ${ARG_LOGIC_DEPS})

    file(GLOB screen_src CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.h"
        "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.ui" "${CMAKE_CURRENT_SOURCE_DIR}/screens/*.qrc")
    if(screen_src)
        add_library(${name}_screens STATIC ${screen_src})
        # Designer forms: U<Name>.ui beside U<Name>.cpp, included as "ui_U<Name>.h".
        set_target_properties(${name}_screens PROPERTIES AUTOUIC ON)
        target_include_directories(${name}_screens PUBLIC "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name}_screens PUBLIC ${name}_logic Qt6::Widgets Qt6::PrintSupport
            ${ARG_SCREEN_DEPS})
        kalo_autogen_follows_sources(${name}_screens)
    endif()
endfunction()

# ---------------------------------------------------------------- tests
# Every tests/tst_<area>.cpp is one Qt Test program, run offscreen by ctest, linked with the
# given libraries. SUPPORT names the test support it uses (kalo_test_support by default;
# platform's tests take kalo_test_platform, which needs nothing above platform).
function(kalo_tests name)
    cmake_parse_arguments(ARG "" "SUPPORT" "" ${ARGN})
    if(NOT ARG_SUPPORT)
        set(ARG_SUPPORT kalo_test_support)
    endif()
    file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/tst_*.cpp")
    foreach(src IN LISTS tests)
        get_filename_component(base "${src}" NAME_WE)
        set(target "${name}_${base}")
        add_executable(${target} "${src}")
        set_target_properties(${target} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
        target_link_libraries(${target} PRIVATE ${ARG_SUPPORT} ${ARG_UNPARSED_ARGUMENTS})
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KALO_SOURCE_DIR=${PROJECT_SOURCE_DIR};KALO_BUILD_BIN=${KALO_PROGRAM_DIR};KALO_SETTINGS_DIR=${CMAKE_BINARY_DIR}/test-settings/${target}"
            TIMEOUT 600)
    endforeach()
endfunction()

# ---------------------------------------------------------------- include check
# ctest's include_walls fails on an include that points the wrong way (cmake/CheckIncludes.cmake);
# include_walls_selftest shows that it catches one planted wrong include of each kind.
function(kalo_include_check)
    kalo_qt_module_dir(Core core_dir)
    get_filename_component(qt_headers "${core_dir}" DIRECTORY)
    set(script "${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake")
    add_test(NAME include_walls COMMAND ${CMAKE_COMMAND} "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
        "-DQT_HEADERS=${qt_headers}" -P "${script}")
    add_test(NAME include_walls_selftest COMMAND ${CMAKE_COMMAND} -DSELF_TEST=ON
        "-DWORK_DIR=${CMAKE_BINARY_DIR}/include-check" "-DQT_HEADERS=${qt_headers}" -P "${script}")
endfunction()
