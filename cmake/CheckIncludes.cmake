# Fails on an include that points the wrong way through the layers:
#   logic -> a screen or test code, logic -> QtWidgets/QtGui/QtPrintSupport,
#   a subsystem -> a subsystem above it (platform <- core <- tableservice <- frontdesk <-
#   counter; stock and reports build on core and tableservice);
# and on logic that reaches the program's shared object through golPub() (or its setters):
# logic takes the options, the operator and the connection as arguments.
# The compiler already refuses most of these in logic; this also covers screens and tests,
# relative paths, and a golPub() that a logic file declares for itself.
#
#   cmake -DSOURCE_DIR=<repo> -DQT_HEADERS=<Qt include folder> -P CheckIncludes.cmake
#   cmake -DSELF_TEST=ON -DWORK_DIR=<scratch folder> -DQT_HEADERS=<...> -P CheckIncludes.cmake
# QT_HEADERS is the folder holding QtCore, QtWidgets...: it tells that <QMessageBox> is a
# widget header.
cmake_minimum_required(VERSION 3.25)

set(WIDGET_HEADER_DIRS "${QT_HEADERS}/QtWidgets" "${QT_HEADERS}/QtGui" "${QT_HEADERS}/QtPrintSupport")
set(CORE_HEADER_DIRS "${QT_HEADERS}/QtCore" "${QT_HEADERS}/QtSql" "${QT_HEADERS}/QtNetwork")
if(NOT IS_DIRECTORY "${QT_HEADERS}/QtWidgets")
    message(FATAL_ERROR "QT_HEADERS must name the folder that holds QtWidgets")
endif()

set(KALO_SUBSYSTEMS platform core tableservice frontdesk counter stock reports)
set(KALO_USES_platform platform)
set(KALO_USES_core platform core)
set(KALO_USES_tableservice platform core tableservice)
set(KALO_USES_frontdesk platform core tableservice frontdesk)
set(KALO_USES_counter platform core tableservice frontdesk counter)
set(KALO_USES_stock platform core tableservice stock)
set(KALO_USES_reports platform core tableservice reports)
set(KALO_WIDGET_MODULES QtWidgets QtGui QtPrintSupport)

# True when the bare Qt header `name` (<QMessageBox>, <qcolor.h>) belongs to a widget module.
function(kalo_is_widget_header name out)
    set(${out} FALSE PARENT_SCOPE)
    foreach(d IN LISTS CORE_HEADER_DIRS)
        if(EXISTS "${d}/${name}")
            return()
        endif()
    endforeach()
    foreach(d IN LISTS WIDGET_HEADER_DIRS)
        if(EXISTS "${d}/${name}" AND NOT IS_DIRECTORY "${d}/${name}")
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# Appends "file:line: reason" to `out` for every wrong include of the tree under `root`.
function(kalo_check_includes root out)
    set(found)
    set(folders ${KALO_SUBSYSTEMS} schema)
    set(files)
    foreach(f IN LISTS folders)
        file(GLOB_RECURSE some "${root}/${f}/*.h" "${root}/${f}/*.cpp")
        list(APPEND files ${some})
    endforeach()
    foreach(file IN LISTS files)
        file(RELATIVE_PATH rel "${root}" "${file}")
        string(REPLACE "/" ";" parts "${rel}")
        list(GET parts 0 sub)
        list(LENGTH parts depth)
        set(layer "")
        if(depth GREATER 2)
            list(GET parts 1 layer)
        endif()
        # The schema is logic too: it builds on core's logic and shows nothing.
        set(is_logic FALSE)
        if(layer STREQUAL "logic" OR (sub STREQUAL "schema" AND NOT layer MATCHES "^(tests|tools)$"))
            set(is_logic TRUE)
        endif()
        get_filename_component(here "${file}" DIRECTORY)

        file(STRINGS "${file}" lines)
        set(n 0)
        foreach(line IN LISTS lines)
            math(EXPR n "${n} + 1")
            if(is_logic AND line MATCHES "[gG]olPub")
                # A mention in a comment is no call.
                string(REGEX REPLACE "//.*$" "" code "${line}")
                if(code MATCHES "(^|[^A-Za-z0-9_])(golPub|hasGolPub|setGolPub)[ \t]*\\(")
                    list(APPEND found "${rel}:${n}: logic must not reach golPub(): it takes the options and the operator as arguments")
                    continue()
                endif()
            endif()
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
                continue()
            endif()
            set(quote "${CMAKE_MATCH_1}")
            set(inc "${CMAKE_MATCH_2}")
            if(quote STREQUAL "<")
                set(where "${rel}:${n}: #include <${inc}>")
            else()
                set(where "${rel}:${n}: #include \"${inc}\"")
            endif()

            # Qt's widget modules, by folder or by a bare class header.
            if(is_logic)
                set(widget FALSE)
                string(REGEX REPLACE "^qt6/" "" qtinc "${inc}")
                string(REPLACE "/" ";" incparts "${qtinc}")
                list(GET incparts 0 first)
                list(LENGTH incparts incdepth)
                if(first IN_LIST KALO_WIDGET_MODULES AND incdepth GREATER 1)
                    set(widget TRUE)
                elseif(quote STREQUAL "<" AND incdepth EQUAL 1)
                    kalo_is_widget_header("${qtinc}" widget)
                endif()
                if(widget)
                    list(APPEND found "${where}: logic must not use Qt's widget modules")
                    continue()
                endif()
            endif()

            # Where a path of ours points: beside the including file first (as the compiler
            # looks), else from the repository root.
            set(target "")
            if(quote STREQUAL "\"" AND EXISTS "${here}/${inc}")
                get_filename_component(abs "${here}/${inc}" ABSOLUTE)
            else()
                get_filename_component(abs "${inc}" ABSOLUTE BASE_DIR "${root}")
            endif()
            file(RELATIVE_PATH target "${root}" "${abs}")
            if(target MATCHES "^\\.\\./")
                continue()
            endif()
            string(REPLACE "/" ";" tparts "${target}")
            list(GET tparts 0 tsub)
            list(LENGTH tparts tdepth)
            set(tlayer "")
            if(tdepth GREATER 2)
                list(GET tparts 1 tlayer)
            endif()
            if(NOT tsub IN_LIST KALO_SUBSYSTEMS AND NOT tsub STREQUAL "testsupport"
                    AND NOT tsub STREQUAL "schema")
                continue()
            endif()

            if(is_logic AND tlayer STREQUAL "screens")
                list(APPEND found "${where}: logic must not include a screen")
            elseif(is_logic AND (tlayer STREQUAL "tests" OR tsub STREQUAL "testsupport"))
                list(APPEND found "${where}: logic must not include test code")
            elseif(sub IN_LIST KALO_SUBSYSTEMS AND tsub IN_LIST KALO_SUBSYSTEMS
                    AND NOT tsub IN_LIST KALO_USES_${sub})
                list(APPEND found "${where}: ${sub} must not include ${tsub} (it does not build on it)")
            endif()
        endforeach()
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Plants one wrong include per rule (and right ones beside them) in a scratch tree and
# checks that exactly the wrong ones are reported.
function(kalo_self_test)
    set(t "${WORK_DIR}/include-check-tree")
    file(REMOVE_RECURSE "${t}")
    set(bad
        "core/logic/BadScreen.cpp|#include \"core/screens/UBase.h\""
        "core/logic/BadRelative.cpp|#include \"../screens/UBase.h\""
        "core/logic/BadTest.cpp|#include \"testsupport/TestCatalog.h\""
        "core/logic/BadWidgets.cpp|#include <QtWidgets/QMessageBox>"
        "core/logic/BadBareWidget.cpp|#include <QMessageBox>"
        "core/logic/BadGui.cpp|#  include <QtGui/QColor>"
        "core/logic/BadPrint.cpp|#include <QtPrintSupport/QPrinter>"
        "core/logic/BadQt6Prefix.cpp|#include <qt6/QtWidgets/QWidget>"
        "schema/BadSchemaWidget.cpp|#include <QWidget>"
        "core/screens/BadHigher.cpp|#include \"tableservice/screens/USoftKeypad.h\""
        "core/tests/tst_BadHigher.cpp|#include \"counter/logic/Sale.h\""
        "platform/logic/BadCore.cpp|#include \"core/logic/Db.h\""
        "platform/tests/tst_BadCore.cpp|#include \"core/logic/Db.h\""
        "tableservice/logic/BadFrontdesk.h|#include \"frontdesk/logic/Board.h\""
        "frontdesk/screens/BadCounter.cpp|#include \"counter/screens/UFast.h\""
        "stock/logic/BadCounter.cpp|#include \"counter/logic/Sale.h\""
        "stock/screens/BadFrontdesk.cpp|#include \"frontdesk/screens/UMain.h\""
        "reports/logic/BadStock.cpp|#include \"stock/logic/Store.h\""
        "core/logic/BadGolPub.cpp|    return core::golPub().db()"
        "tableservice/logic/BadSetGolPub.h|inline void grab(core::TZuzOvoPublic* p) { core::setGolPub (p) }"
        "schema/BadSchemaGolPub.cpp|if (hasGolPub())")
    set(good
        "core/screens/UBase.h|#include <QWidget>"
        "core/logic/Db.h|#include <QSqlDatabase>"
        "core/logic/Good.cpp|#include \"core/logic/Db.h\"\n#include \"platform/logic/IniFile.h\"\n#include <QString>\n#include <QtCore/QDate>\n// #include \"core/screens/UBase.h\"\n// Screens reach golPub() and pass what it holds.\nint n = countgolPub(2)\nQString golPubName"
        "core/screens/Good.cpp|#include \"core/screens/UBase.h\"\n#include <QMessageBox>\n#include \"core/logic/Db.h\"\nauto& pub = core::golPub()"
        "core/tests/tst_good.cpp|#include \"testsupport/TestCatalog.h\"\n#include \"schema/Catalog.h\"\n#include \"core/screens/UBase.h\""
        "counter/screens/Good.cpp|#include \"frontdesk/screens/UBoard.h\"\n#include \"tableservice/logic/KeypadRules.h\""
        "stock/logic/Good.cpp|#include \"tableservice/logic/KeypadRules.h\"\n#include \"core/logic/Db.h\""
        "tableservice/tests/tst_good.cpp|#include \"testsupport/ScreenDriver.h\"")
    set(expected)
    foreach(entry IN LISTS bad good)
        string(REPLACE "|" ";" pair "${entry}")
        list(GET pair 0 path)
        list(GET pair 1 text)
        string(REPLACE "\\n" "\n" text "${text}")
        file(WRITE "${t}/${path}" "${text}\n")
    endforeach()
    foreach(entry IN LISTS bad)
        string(REPLACE "|" ";" pair "${entry}")
        list(GET pair 0 path)
        list(APPEND expected "${path}")
    endforeach()

    kalo_check_includes("${t}" found)
    set(reported)
    foreach(v IN LISTS found)
        string(REGEX REPLACE ":[0-9]+: .*" "" path "${v}")
        list(APPEND reported "${path}")
    endforeach()
    set(failed FALSE)
    foreach(path IN LISTS expected)
        if(NOT path IN_LIST reported)
            message(SEND_ERROR "the check missed the wrong include in ${path}")
            set(failed TRUE)
        endif()
    endforeach()
    foreach(path IN LISTS reported)
        if(NOT path IN_LIST expected)
            message(SEND_ERROR "the check refused a right include in ${path}")
            set(failed TRUE)
        endif()
    endforeach()
    file(REMOVE_RECURSE "${t}")
    if(failed)
        message(FATAL_ERROR "include check self-test failed")
    endif()
    list(LENGTH expected count)
    message(STATUS "include check caught all ${count} planted wrong includes and golPub() calls")
endfunction()

if(SELF_TEST)
    kalo_self_test()
else()
    kalo_check_includes("${SOURCE_DIR}" found)
    if(found)
        list(LENGTH found count)
        foreach(v IN LISTS found)
            message("${v}")
        endforeach()
        message(FATAL_ERROR "${count} include(s) or golPub() call(s) cross the walls")
    endif()
    message(STATUS "includes point the right way and logic does not reach golPub()")
endif()
