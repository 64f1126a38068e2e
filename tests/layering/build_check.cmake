# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the checks of one library in the build folder. ALLOWED: targets whose one include is a
# header of a library it may use, which must all build. REFUSED: CHECK=HEADER items, targets
# whose one include is a header of a library it may not use, each of which must fail, and for the
# one reason that HEADER is not found. The first proves that the second fail for nothing else.
# usage: cmake -DBUILD_FOLDER=F -DCONFIG=C -DALLOWED=T;... -DREFUSED=T=H;... [-DKEEP_GOING=ARGS]
#        -P build_check.cmake
function(build result output)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" --build "${BUILD_FOLDER}" --config "${CONFIG}" --target ${ARGN}
        RESULT_VARIABLE code
        OUTPUT_VARIABLE text
        ERROR_VARIABLE text)
    set(${result} "${code}" PARENT_SCOPE)
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

build(code text ${ALLOWED})
if(NOT code EQUAL 0)
    message(FATAL_ERROR "A header of an allowed layer does not build (${ALLOWED}):\n${text}")
endif()

set(refused_targets "")
foreach(item IN LISTS REFUSED)
    string(REGEX REPLACE "=.*" "" target "${item}")
    list(APPEND refused_targets ${target})
endforeach()
# One build for all of them, which goes on past each failure where the build tool can.
if(KEEP_GOING)
    build(code text ${refused_targets} -- ${KEEP_GOING})
    set(texts "${text}")
endif()
set(failures "")
foreach(item IN LISTS REFUSED)
    string(REGEX REPLACE "=.*" "" target "${item}")
    string(REGEX REPLACE "^[^=]*=" "" header "${item}")
    if(NOT KEEP_GOING)
        build(code texts ${target})
        if(code EQUAL 0)
            string(APPEND failures "${target} builds: ${header} is reachable across the layers\n")
            continue()
        endif()
    endif()
    # GCC and Clang say it in these words, naming the check's own source.
    string(FIND "${texts}" "${target}.cpp:2:10: fatal error: ${header}: No such file or directory"
           gcc_says)
    string(FIND "${texts}" "${target}.cpp:2:10: fatal error: '${header}' file not found" clang_says)
    if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
        string(APPEND failures "${target} does not fail for want of ${header}\n")
    else()
        message(STATUS "${target}: ${header} is refused, as it should be")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}\n${texts}")
endif()
