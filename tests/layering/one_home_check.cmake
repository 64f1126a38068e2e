# SPDX-License-Identifier: GPL-3.0-or-later
# Holds the calls that have one home to it: every product source's code (its comments left out)
# is read for each row's pattern, and a source outside the row's files that matches is named.
# This is what lets docs/architecture.md say "the one way" and "only" of these.
# usage: cmake -DSOURCE_ROOT=DIR [-DROWS=ROW;...] -P one_home_check.cmake
# A row is PATTERN@FILES@WHAT: a CMake regular expression, the files (from the root, separated
# by spaces) that may match it, and what the home is, said when another file matches.
cmake_minimum_required(VERSION 3.25)

# Before a call's name: not part of another name, nor a member's call (".close(", "->close(").
set(call "(^|[^A-Za-z0-9_.>])")
if(NOT DEFINED ROWS)
    set(ROWS
        "(posix_spawn[a-z_]*|exec[lv]p?e?|QProcess)[ \t]*[(:]@process/spawn.cpp@process/spawn.h starts every program"
        "${call}fork[ \t]*\\(@adapter/window/display_probe.cpp@only the display probe forks, to ask the X server from a child it can kill"
        "${call}(kill|killpg|waitpid|waitid)[ \t]*\\(@process/spawn.cpp process/group_stop.h process/group_stop.cpp@process/ signals and reaps children (spawn.h, group_stop.h)"
        "${call}close[ \t]*\\(@process/file_descriptor.h machines/caches.cpp@process/file_descriptor.h owns descriptors, and the cache's write alone closes its own, to check what the close says"
        "${call}(getdents64|opendir|fdopendir|readdir|inotify_[a-z_]+)[ \t]*\\(@browse/system_posix.cpp@browse/system_posix.cpp reads folders and watches them"
        "${call}(dlopen|dlsym)[ \t]*\\(@pad/pad_reader.cpp adapter/system/pad_reading.cpp@SDL is loaded only by the pad readers"
        "std::j?thread|std::async|QThread::create|QThreadPool|QtConcurrent@browse/work_queue.cpp browse/folder_reading.cpp browse/natural_order.cpp app/rom_audit.cpp pad/pad_reader.cpp pad/pad_reader.h adapter/system/adapter_main.cpp adapter/system/titles_answer.cpp@the threads are those docs/architecture.md lists"
        "QMessageBox@@messages are shown through launch/message_box.h")
endif()

set(product_folders app browse launch machines names pad process handoff packaging adapter)
set(sources "")
foreach(folder IN LISTS product_folders)
    file(GLOB_RECURSE found RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/${folder}/*.h"
         "${SOURCE_ROOT}/${folder}/*.cpp")
    list(APPEND sources ${found})
endforeach()
list(LENGTH sources checked)
if(checked EQUAL 0)
    message(FATAL_ERROR "No product source was found under ${SOURCE_ROOT}")
endif()

set(failures "")
foreach(source IN LISTS sources)
    # One list item a line: a ";" or a bracket in the code would split or join items, so they
    # are spelled otherwise (no pattern looks for them).
    file(READ "${SOURCE_ROOT}/${source}" content)
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REPLACE "[" "<open>" content "${content}")
    string(REPLACE "]" "<close>" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        # The code alone: what follows // is a comment (a "//" inside a string cuts the rest of
        # its line short, which can only hide a call, never invent one).
        string(REGEX REPLACE "//.*$" "" code "${line}")
        foreach(row IN LISTS ROWS)
            #DEBUG
            string(REPLACE "@" ";" fields "${row}")
            list(GET fields 0 pattern)
            list(GET fields 1 homes)
            list(GET fields 2 what)
            string(REPLACE " " ";" homes "${homes}")
            if(code MATCHES "${pattern}" AND NOT source IN_LIST homes)
                string(STRIP "${code}" shown)
                string(APPEND failures "${source}:${number}: ${shown}\n    but ${what}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(failures)
    message("${failures}")
    message(FATAL_ERROR "Calls outside their one home (above)")
endif()
message(STATUS "${checked} sources make these calls only in their homes")
