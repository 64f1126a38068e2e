# SPDX-License-Identifier: GPL-3.0-or-later
# Plants one forbidden include of each kind in a tree of its own, runs the include check over it
# and expects it to fail naming each of them, and no allowed one.
# usage: cmake -DQT_ROOT=DIR "-DLAYERS=..." "-DPROGRAMS=..." -DPLANT_ROOT=DIR -DCHECK=FILE
#        -P include_check_refused.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PLANT_ROOT}")

# FILE|LINE|what the check must say of it (empty: nothing)
set(planted
    "names/planted.cpp|#include <QtGui/QColor>|names/planted.cpp: <QtGui/QColor> is of Qt Gui, which names may not use"
    "names/planted.h|#  include <QColor>|names/planted.h: <QColor> is of Qt Gui, which names may not use"
    "browse/relative.cpp|#include \"../launch/command_line.h\"|browse/relative.cpp: \"../launch/command_line.h\" is relative: name the folder from the root"
    "browse/across.cpp|#include \"launch/command_line.h\"|browse/across.cpp: \"launch/command_line.h\" is of launch, which browse may not use"
    "app/upward.cpp|#include \"adapter/core/line_tail.h\"|app/upward.cpp: \"adapter/core/line_tail.h\" is of adapter_core, which app may not use"
    "adapter/core/qt.cpp|#include <QString>|adapter/core/qt.cpp: <QString> is of Qt Core, which adapter_core may not use"
    "launch/nowhere.cpp|#include \"nowhere/thing.h\"|launch/nowhere.cpp: \"nowhere/thing.h\" is in no library's folder"
    "adapter/main.cpp|#include \"browse/natural_key.h\"|adapter/main.cpp: \"browse/natural_key.h\" is of browse, which program_adapter may not use"
    "adapter/core/allowed.cpp|#include \"handoff/mame_handoff.h\"|"
    "adapter/core/standard.cpp|#include <vector>|"
    "adapter/window/allowed.cpp|#include <QtWidgets/QDialog>|"
    "app/artwork/allowed.cpp|#include <QSvgGenerator>|")

foreach(row IN LISTS planted)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 path)
    list(GET fields 1 line)
    file(WRITE "${PLANT_ROOT}/${path}" "// SPDX-License-Identifier: GPL-3.0-or-later\n${line}\n")
endforeach()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_ROOT=${PLANT_ROOT} -DQT_ROOT=${QT_ROOT}
            "-DLAYERS=${LAYERS}" "-DPROGRAMS=${PROGRAMS}" -P "${CHECK}"
    RESULT_VARIABLE code
    OUTPUT_VARIABLE text
    ERROR_VARIABLE text)
if(code EQUAL 0)
    message(FATAL_ERROR "The include check passed a tree with forbidden includes:\n${text}")
endif()

set(failures "")
foreach(row IN LISTS planted)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 path)
    list(GET fields 2 expected)
    string(FIND "${text}" "${path}:" named)
    if(expected)
        string(FIND "${text}" "${expected}" found)
        if(found EQUAL -1)
            string(APPEND failures "not said: ${expected}\n")
        endif()
    elseif(NOT named EQUAL -1)
        string(APPEND failures "${path} is allowed, but the check names it\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}\nThe check said:\n${text}")
endif()
message(STATUS "Every planted include is refused, and only those")
