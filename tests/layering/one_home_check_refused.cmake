# SPDX-License-Identifier: GPL-3.0-or-later
# Plants one call of each kind outside its home in a tree of its own, runs the one-home check
# over it and expects it to fail naming each of them, and none of the lines it must pass.
# usage: cmake -DPLANT_ROOT=DIR -DCHECK=FILE -P one_home_check_refused.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PLANT_ROOT}")

# FILE@LINE@whether the check must name it (1) or pass it (0)
set(planted
    "launch/start.cpp@    execvp(program, arguments)@1"
    "app/start.cpp@    QProcess::startDetached(program)@1"
    "browse/probe.cpp@    const pid_t child = fork()@1"
    "machines/stop.cpp@    ::kill(-group, SIGTERM)@1"
    "adapter/system/reap.cpp@    waitpid(child, &status, 0)@1"
    "browse/watch.cpp@    ::close(descriptor)@1"
    "machines/list.cpp@    while (readdir(folder))@1"
    "launch/pads.cpp@    void* sdl = dlopen(name, RTLD_NOW)@1"
    "app/worker.cpp@    std::thread worker(run)@1"
    "app/box.cpp@    QMessageBox::warning(parent, title, text)@1"
    "app/member.cpp@    m_file.close()@0"
    "app/pointer.cpp@    m_reader->close(id)@0"
    "app/comment.cpp@    // the child is reaped by waitpid() in process/@0"
    "app/named.cpp@    void closePad(int id)@0"
    "process/spawn.cpp@    execve(path, arguments, environment)@0"
    "machines/caches.cpp@    written = ::close(file) == 0@0")

foreach(row IN LISTS planted)
    string(REPLACE "@" ";" fields "${row}")
    list(GET fields 0 path)
    list(GET fields 1 line)
    file(WRITE "${PLANT_ROOT}/${path}" "// SPDX-License-Identifier: GPL-3.0-or-later\n${line};\n")
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_ROOT=${PLANT_ROOT} -P "${CHECK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE text)
if(code EQUAL 0)
    message(FATAL_ERROR "The one-home check passed a tree with calls outside their homes:\n${text}")
endif()

set(failures "")
foreach(row IN LISTS planted)
    string(REPLACE "@" ";" fields "${row}")
    list(GET fields 0 path)
    list(GET fields 2 named)
    string(FIND "${text}" "${path}:2:" found)
    if(named AND found EQUAL -1)
        string(APPEND failures "not named: ${path}\n")
    elseif(NOT named AND NOT found EQUAL -1)
        string(APPEND failures "${path} is allowed, but the check names it\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}\nThe check said:\n${text}")
endif()
message(STATUS "Every planted call is named, and only those")
