# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming each line, where a test waits with QtTest's QTRY_*, which on a failure waits three
# times its timeout: the tests wait with tests/support/settling.h's waitUntil, which stops at the
# first state that settles the wait. Run as cmake -DTESTS=FOLDER -P waits_check.cmake.
file(GLOB_RECURSE sources "${TESTS}/*.cpp" "${TESTS}/*.h")
set(found "")
foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "QTRY_[A-Z_]+\\(")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH name "${TESTS}" "${source}")
        string(STRIP "${line}" line)
        string(APPEND found "\n  ${name}: ${line}")
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "waits with QTRY_*, in place of waitUntil:${found}")
endif()
list(LENGTH sources count)
message(STATUS "${count} test sources, none waits with QTRY_*")
