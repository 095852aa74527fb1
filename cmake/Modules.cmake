# One library per module: every .cpp under the module's Src folder (or the folder itself),
# headers under its Inc folder. New files join their module without editing the build.
function(tarvex_module target dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    add_library(${target} STATIC ${sources})
    if(EXISTS ${dir}/Inc)
        target_include_directories(${target} PUBLIC ${dir}/Inc)
    else()
        target_include_directories(${target} PUBLIC ${dir})
    endif()
    # A module's areas (Src/<Area>) reach each other's private headers as "<Area>/<Header>".
    # Test programs and benchmarks look inside a module through ${target}Internals, which adds
    # those private headers to their include path; other modules never link it.
    add_library(${target}Internals INTERFACE)
    if(EXISTS ${dir}/Src)
        target_include_directories(${target} PRIVATE ${dir}/Src)
        target_include_directories(${target}Internals INTERFACE ${dir}/Src)
    endif()
    # Classes and natives register themselves from static initialisers that nothing else
    # refers to, so a program takes every object file of the module: programs link
    # ${target}Whole, never the archive itself (one link may not name it both ways).
    add_library(${target}Whole INTERFACE)
    target_link_libraries(${target}Whole INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
endfunction()

# Tests run python3 often; a version manager's shim in front of it costs seconds a start, so
# tests find the interpreter itself first on their PATH.
execute_process(COMMAND python3 -c "import os, sys; sys.stdout.write(os.path.dirname(sys.executable))"
    OUTPUT_VARIABLE TARVEX_PYTHON_DIR RESULT_VARIABLE python_found)
if(NOT python_found EQUAL 0)
    message(FATAL_ERROR "The tests need python3, which was not found (scripts/setup installs it)")
endif()
set(TARVEX_TEST_PATH "${TARVEX_PYTHON_DIR}:$ENV{PATH}")
# The numpy tools of the tests and the benchmarks' numpy peers need a python3 with numpy and
# scipy, which Debian's own carries (scripts/setup installs them); a version manager's python
# found first on PATH may lack them.
foreach(candidate /usr/bin/python3 ${TARVEX_PYTHON_DIR}/python3)
    execute_process(COMMAND ${candidate} -c "import numpy, scipy" RESULT_VARIABLE numpy_missing
        OUTPUT_QUIET ERROR_QUIET)
    if(numpy_missing EQUAL 0)
        set(TARVEX_NUMPY_PYTHON ${candidate})
        break()
    endif()
endforeach()

# One test program per test folder, run by CTest test by test. CTest already runs tests side
# by side, so the numpy of a test's python tool keeps to one thread. Each test carries its
# program's name as its label, so that a run can pick suites of one program (ctest -L).
function(tarvex_test_suite target dir)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE TarvexTestSupport ${ARGN})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        PROPERTIES ENVIRONMENT "TARVEX_TOOLS=${PROJECT_SOURCE_DIR}/tests/tools;ASAN_OPTIONS=detect_leaks=1;OPENBLAS_NUM_THREADS=1;OMP_NUM_THREADS=1;PATH=${TARVEX_TEST_PATH}"
        LABELS ${target})
endfunction()
