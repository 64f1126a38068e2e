# SPDX-License-Identifier: GPL-3.0-or-later
# Builds two targets of the build folder that compile the same one-include source with one
# library's settings: ALLOWED, which includes a header of a layer the library may use, must
# build; REFUSED must fail, and for the one reason that REFUSED_HEADER is not found. The first
# proves that the second fails for nothing else.
# usage: cmake -DBUILD_FOLDER=F -DCONFIG=C -DALLOWED=T -DREFUSED=T -DREFUSED_HEADER=H -P build_check.cmake
function(build target result output)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" --build "${BUILD_FOLDER}" --config "${CONFIG}" --target "${target}"
        RESULT_VARIABLE code
        OUTPUT_VARIABLE text
        ERROR_VARIABLE text)
    set(${result} "${code}" PARENT_SCOPE)
    set(${output} "${text}" PARENT_SCOPE)
endfunction()

build("${ALLOWED}" code text)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ALLOWED}, a header of an allowed layer, does not build:\n${text}")
endif()

build("${REFUSED}" code text)
if(code EQUAL 0)
    message(FATAL_ERROR "${REFUSED} builds: ${REFUSED_HEADER} is reachable across the layers")
endif()
# GCC and Clang say it in these words.
string(FIND "${text}" "${REFUSED_HEADER}: No such file or directory" gcc_says)
string(FIND "${text}" "'${REFUSED_HEADER}' file not found" clang_says)
if(gcc_says EQUAL -1 AND clang_says EQUAL -1)
    message(FATAL_ERROR "${REFUSED} fails, but not for want of ${REFUSED_HEADER}:\n${text}")
endif()
message(STATUS "${REFUSED_HEADER} is refused, as it should be")
