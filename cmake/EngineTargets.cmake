# Helpers that keep every system folder built the same way.

# Unity builds: the files of a library or of a folder's test program compile
# in batches, each batch one compiler run that includes its files one after
# another. Most of a file's compile time went to the headers it shares with
# its neighbours (the standard library, the engine's containers, googletest),
# which a batch reads once. The files of one batch share a translation unit:
# their file-local names (anonymous namespaces, statics) must differ; a file
# that cannot share one is left out with the source property
# SKIP_UNITY_BUILD_INCLUSION (and a comment why). A changed file recompiles
# its batch: ENGINE_UNITY_BATCH trades a cold build against that.
option(ENGINE_UNITY_BUILD "Compile the files of each library and test program in batches" OFF)
set(ENGINE_UNITY_BATCH 8 CACHE STRING "Source files in one batch of a unity build")
if(ENGINE_UNITY_BUILD)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  # The interpreter itself rather than a version manager's wrapper script:
  # CMake runs it for every target.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
    OUTPUT_VARIABLE ENGINE_PYTHON OUTPUT_STRIP_TRAILING_WHITESPACE)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py)
endif()

# engine_unity_write(NAME SOURCES OUT): writes the batch files of NAME under
# the current binary folder and returns them in OUT, and the files of the
# n-th batch in OUT_n. cmake/unity_batches.py groups the files: two files that
# define the same file-local name go into different batches. A batch includes
# its files by their path from the project root, so its text (and the
# compiler cache's key) is the same in every clone; a batch file is rewritten
# only when its list changes, so running CMake again rebuilds nothing.
function(engine_unity_write name sources out)
  list(LENGTH sources count)
  if(count EQUAL 1)
    set(lines ${sources})
  else()
    execute_process(COMMAND ${ENGINE_PYTHON} -S -E ${PROJECT_SOURCE_DIR}/cmake/unity_batches.py
        ${ENGINE_UNITY_BATCH} ${sources}
      OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cmake/unity_batches.py failed for ${name}")
    endif()
    string(REPLACE ";" "|" lines "${lines}")
    string(REPLACE "\n" ";" lines "${lines}")
  endif()
  set(batches "")
  set(n 0)
  foreach(line ${lines})
    string(REPLACE "|" ";" files "${line}")
    set(text "// Made by CMake: one batch of ${name}.\n")
    foreach(src ${files})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
      string(APPEND text "#include \"${rel}\"\n")
    endforeach()
    math(EXPR n "${n} + 1")
    set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${n}.cpp)
    file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
    list(APPEND batches ${batch})
    set(${out}_${n} ${files} PARENT_SCOPE)
  endforeach()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# engine_unity_joins(SOURCE OUT): whether a source file may join a batch: a
# .cpp file of the project with no compile settings of its own (those would
# apply to the whole batch).
function(engine_unity_joins src out)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT src MATCHES "\\.cpp$" OR src MATCHES "\\$<")
    return()
  endif()
  get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
  string(FIND "${abs}" "${PROJECT_BINARY_DIR}/" in_build)
  if(rel MATCHES "^\\.\\./" OR in_build EQUAL 0)
    return()
  endif()
  foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
      INCLUDE_DIRECTORIES SKIP_PRECOMPILE_HEADERS GENERATED)
    get_source_file_property(value ${abs} ${property})
    if(value)
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# engine_unity_target(TARGET): replaces the target's joinable sources by
# batches. Called at the end of the target's folder, so that source
# properties set after engine_library() count.
function(engine_unity_target target)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(joined "")
  foreach(src ${sources})
    engine_unity_joins(${src} joins)
    if(joins)
      get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      list(APPEND joined ${abs})
    else()
      list(APPEND kept ${src})
    endif()
  endforeach()
  list(LENGTH joined count)
  if(count LESS 2)
    return()
  endif()
  list(SORT joined)
  engine_unity_write(${target} "${joined}" batches)
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  engine_unity_warnings(${target})
endfunction()

# engine_unity_warnings(TARGET): GCC warns when a class outside an anonymous
# namespace derives from one inside it in an included file, as a header
# would make that class differ between translation units. A batch includes
# each file once, which is what the warning guards against: a test's TEST_F
# class deriving from the file's own fixture is fine.
function(engine_unity_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# engine_unity_later(TARGET): engine_unity_target at the end of this folder.
function(engine_unity_later target)
  if(ENGINE_UNITY_BUILD)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL engine_unity_target [[${target}]])")
  endif()
endfunction()

# engine_library(NAME [DEPS lib...] [PRIVATE_DEPS lib...])
# A static library from every .cpp directly in the calling folder.
# Headers are included by their path from the project root: "misc/nstl/vector.h".
function(engine_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  # Remembered for the layering check: the folder it owns and what it links.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE ";" "," deps "${ARG_DEPS};${ARG_PRIVATE_DEPS}")
  set_property(GLOBAL APPEND PROPERTY ENGINE_LIBRARY_MANIFEST "${name}|${folder}|${deps}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    engine_unity_later(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# engine_link_new(TARGET): executables get the pool allocator as their global
# operator new/delete unless a sanitizer build turned it off.
function(engine_link_new target)
  if(ENGINE_REPLACE_NEW AND TARGET memorylib_new)
    target_link_libraries(${target} PRIVATE memorylib_new memorylib)
  endif()
endfunction()

# engine_executable(NAME SOURCES... [DEPS lib...])
function(engine_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  engine_link_new(${name})
endfunction()

# Test programs are built for a quick build rather than for speed: the code
# under test is in the libraries, which keep the build type's optimisation,
# and line tables are all a failing test's backtrace needs.
set(ENGINE_TEST_COMPILE_OPTIONS -O0 -g1)
# With debug information GCC writes its working directory into what it
# preprocesses, and the compiler cache hashes that: a test file compiled in
# another clone or worktree was then never found. The debug information
# still names the directory (the compiler reads it itself).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ENGINE_TEST_COMPILE_OPTIONS -fno-working-directory)
endif()

# engine_test_program_flags(TARGET): what every test program shares: the quick
# build above and one precompiled googletest header, compiled once for the
# whole tree (the header was about half of compiling a test file). googlemock
# stays out of it: every compile reads the whole precompiled file, which
# googlemock makes a third larger, while the tests seldom use it; a test that
# does includes it itself.
function(engine_test_program_flags target)
  if(NOT TARGET engine_test_pch)
    set(stub ${PROJECT_BINARY_DIR}/engine_test_pch.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// Only carries the test programs' precompiled header.\n")
    endif()
    add_library(engine_test_pch OBJECT ${stub})
    target_link_libraries(engine_test_pch PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(engine_test_pch PRIVATE ${ENGINE_TEST_COMPILE_OPTIONS})
    # No definitions of its own: the programs' own ones (paths, fuzz inputs)
    # come on top, which both compilers accept as long as the header does not
    # read them.
    target_precompile_headers(engine_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_compile_options(${target} PRIVATE ${ENGINE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM engine_test_pch)
endfunction()

# engine_test_code_flags(TARGET OPTIMISED): the flags of a target of test
# code. An OPTIMISED test keeps the build type's optimisation (and so goes
# without the shared precompiled header, made at -O0): one whose own code
# does the heavy work, such as a plain reference implementation run on
# thousands of cases, ran many times slower at -O0 than it compiles faster.
function(engine_test_code_flags target optimised)
  if(NOT optimised)
    engine_test_program_flags(${target})
  endif()
endfunction()

# engine_add_gtest_program(TARGET LABEL): one ctest entry, named as the
# program, that runs all of its test cases in one process. Starting a process
# per test case cost more than many of the tests themselves, most of all under
# the sanitizers. GoogleTest names every failed case (--gtest_brief=1 prints
# only those), and ctest --output-on-failure shows that output; to run single
# cases, call the program with --gtest_filter.
function(engine_add_gtest_program target label)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES LABELS ${label})
endfunction()

# One test program per folder and label instead of one per test file (below).
# The files of one folder then share their process's static state (class
# registrations, console variables) and the library objects any of them
# links: each file's ctest entry still runs in a process of its own, but a
# class id two files register means another file's class for one of them.
# Linking a program per file cost the build several times the processor time
# of the folder programs; -DENGINE_FOLDER_TEST_PROGRAMS=OFF gives them back.
option(ENGINE_FOLDER_TEST_PROGRAMS "Link the test files of a folder into one program" ON)

# Test files a build leaves out altogether: a regular expression matched
# against the whole test name (test_<label>_<file>). The sanitizer pass of CI
# does not run the longest sessions of the real program, so it need not
# compile or link them either.
set(ENGINE_SKIP_TESTS "" CACHE STRING "Test files left out of this build (regex on test_<label>_<file>)")
# The other way round: when set, only the test files whose names it matches
# are built (CI's plain pass builds and runs only what the sanitizer pass
# cannot run).
set(ENGINE_ONLY_TESTS "" CACHE STRING "When set, the only test files of this build (regex on test_<label>_<file>)")

# engine_test_wanted(NAME OUT): whether this build has the test NAME.
function(engine_test_wanted name out)
  set(${out} TRUE PARENT_SCOPE)
  if(ENGINE_SKIP_TESTS AND name MATCHES "^(${ENGINE_SKIP_TESTS})$")
    set(${out} FALSE PARENT_SCOPE)
  endif()
  if(ENGINE_ONLY_TESTS AND NOT name MATCHES "^(${ENGINE_ONLY_TESTS})$")
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# engine_folder_test_program(LABEL NO_NEW OUT): the test program that links
# the test files of one engine_tests() call, tests_<label>_<folder> (the
# folder's later calls for the same label get _2, _3, ...). One link per
# folder instead of one per test file, which links the libraries under test
# again for every file: the folder programs took a fifth of the processor time
# and output of the per-file links. A call of its own keeps the libraries only
# some files need (a GL device, say) and their static state out of the other
# files' program. Its entry runs the tests of the file named by the link it is
# started through (see test_program_main.cpp).
function(engine_folder_test_program label no_new out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" tag "${folder}")
  set(program tests_${label}_${tag})
  if(no_new)
    string(APPEND program _system_new)
  endif()
  set(base ${program})
  set(n 1)
  while(TARGET ${program})
    math(EXPR n "${n} + 1")
    set(program ${base}_${n})
  endwhile()
  if(NOT TARGET ${program})
    # The entry is compiled once a label, not once a program: it was a
    # compile of its own for each of the 140-odd programs.
    set(entry engine_test_main_${label})
    if(NOT TARGET ${entry})
      add_library(${entry} OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_program_main.cpp)
      target_link_libraries(${entry} PRIVATE GTest::gtest)
      target_compile_definitions(${entry} PRIVATE ENGINE_TEST_LABEL="${label}")
      engine_test_program_flags(${entry})
    endif()
    add_executable(${program})
    target_link_libraries(${program} PRIVATE ${entry} GTest::gtest GTest::gmock)
    engine_test_program_flags(${program})
    if(NOT no_new)
      engine_link_new(${program})
    endif()
  endif()
  set(${out} ${program} PARENT_SCOPE)
endfunction()

# engine_test_tree_paths(TARGET SOURCE): ENGINE_SOURCE_DIR and ENGINE_BINARY_DIR
# for a test file that names them, itself or in a test header it includes.
# Only those files get them: the trees' absolute paths on a compiler's
# command line make its result differ from one checkout to the next, and the
# compiler cache then missed every test file of a fresh clone or worktree.
# The check is made when CMake runs (scripts/build.sh always runs it): a test
# file that starts using the paths needs CMake run again.
function(engine_test_tree_paths target src)
  engine_test_names_tree_paths(${src} names)
  if(names)
    target_compile_definitions(${target} PRIVATE
      ENGINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      ENGINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  endif()
endfunction()

# engine_test_names_tree_paths(SOURCE OUT): whether the test file names the
# trees' paths, itself or through a test header it includes.
function(engine_test_names_tree_paths src out)
  set(${out} FALSE PARENT_SCOPE)
  set(pending ${src})
  set(seen "")
  while(pending)
    list(POP_FRONT pending file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${file})
    file(READ ${file} text)
    if(text MATCHES "ENGINE_(SOURCE|BINARY)_DIR")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    # Test headers, by their path from the project root or beside the file.
    get_filename_component(dir ${file} DIRECTORY)
    string(REGEX MATCHALL "#include \"[^\"]*\\.h\"" includes "${text}")
    foreach(include ${includes})
      string(REGEX REPLACE "#include \"([^\"]*)\"" "\\1" header "${include}")
      foreach(candidate ${PROJECT_SOURCE_DIR}/${header} ${dir}/${header})
        if(candidate MATCHES "/tests/" AND EXISTS ${candidate})
          list(APPEND pending ${candidate})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()

# engine_test_entry(LABEL PROGRAM SOURCE OBJECTS_TARGET): the ctest entry of
# one test file, its link bin/test_<label>_<file> to the folder's program and
# its line in the test programs' manifest.
function(engine_test_entry label program src objects)
  get_filename_component(stem ${src} NAME_WE)
  set(bin test_${label}_${stem})
  file(CREATE_LINK ${program} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${bin} SYMBOLIC)
  set_property(GLOBAL APPEND PROPERTY ENGINE_TEST_FILE_MANIFEST
    "${program}|${src}|$<JOIN:$<TARGET_OBJECTS:${objects}>,^>")
  add_test(NAME ${bin} COMMAND ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${bin} --gtest_brief=1
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${bin} PROPERTIES LABELS ${label})
endfunction()

# engine_test_batches(LABEL PROGRAM SOURCES DEPS DEFINITIONS OPTIMISED): a unity build's
# test objects of one engine_tests() call. The files compile in batches, each
# an object library <program>_<n> linked into the program; the files that
# need the trees' paths batch apart from the others, which then stay the same
# in every clone for the compiler cache. Each file keeps a target of its own
# name, test_<label>_<file>, that the program waits for: what a test needs
# built first (data, the game) is added to it as a dependency.
function(engine_test_batches label program sources deps definitions optimised)
  set(plain "")
  set(pathed "")
  foreach(src ${sources})
    engine_test_names_tree_paths(${src} names)
    if(names)
      list(APPEND pathed ${src})
    else()
      list(APPEND plain ${src})
    endif()
  endforeach()
  foreach(group plain pathed)
    if(NOT ${group})
      continue()
    endif()
    set(name ${program}_u)
    if(group STREQUAL "pathed")
      set(name ${program}_p)
    endif()
    engine_unity_write(${name} "${${group}}" batches)
    set(n 0)
    foreach(batch ${batches})
      math(EXPR n "${n} + 1")
      get_filename_component(objects ${batch} NAME_WE)
      add_library(${objects} OBJECT ${batch})
      target_include_directories(${objects} PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(${objects} PUBLIC ${deps} GTest::gtest GTest::gmock)
      target_compile_definitions(${objects} PRIVATE ${definitions})
      if(group STREQUAL "pathed")
        target_compile_definitions(${objects} PRIVATE
          ENGINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
          ENGINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
      endif()
      engine_test_code_flags(${objects} "${optimised}")
      engine_unity_warnings(${objects})
      target_link_libraries(${program} PRIVATE ${objects})
      foreach(src ${batches_${n}})
        get_filename_component(stem ${src} NAME_WE)
        add_custom_target(test_${label}_${stem})
        add_dependencies(${objects} test_${label}_${stem})
        engine_test_entry(${label} ${program} ${src} ${objects})
      endforeach()
    endforeach()
  endforeach()
endfunction()

# engine_tests(LABEL [DEPS lib...] [SOURCES files...] [EXTRA_SOURCES files...]
#              [DEFINITIONS defs...] [NO_NEW] [OPTIMISED])
# One test per test source (from SOURCES, or every .cpp in the folder's tests/
# directory), named test_<label>_<file>: ctest runs it as one entry of that
# name and carries LABEL, so `ctest -L LABEL` runs one system's tests. Tests
# see the source and build trees through ENGINE_SOURCE_DIR and
# ENGINE_BINARY_DIR (engine_test_tree_paths above).
# With ENGINE_FOLDER_TEST_PROGRAMS off each file is a GoogleTest program of
# its own, bin/test_<label>_<file>. With it on each file compiles into the object library
# test_<label>_<file> (its DEPS, definitions and extra sources go there),
# which links into the folder's test program tests_<label>_<folder>: build
# that one (or everything) to run a file's tests. bin/test_<label>_<file> is
# then a link to the program that runs the file's tests only.
function(engine_tests label)
  cmake_parse_arguments(ARG "NO_NEW;OPTIMISED" "" "DEPS;SOURCES;EXTRA_SOURCES;DEFINITIONS" ${ARGN})
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  set(kept "")
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    engine_test_wanted(test_${label}_${stem} wanted)
    if(wanted)
      list(APPEND kept ${src})
    else()
      # An empty stand-in, built by nobody, for what a folder adds to the
      # test's target (the data it waits for).
      add_custom_target(test_${label}_${stem})
    endif()
  endforeach()
  set(sources ${kept})
  if(NOT ENGINE_FOLDER_TEST_PROGRAMS)
    foreach(src ${sources})
      get_filename_component(stem ${src} NAME_WE)
      set(bin test_${label}_${stem})
      add_executable(${bin} ${src} ${ARG_EXTRA_SOURCES})
      target_link_libraries(${bin} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
      target_compile_definitions(${bin} PRIVATE ${ARG_DEFINITIONS})
      engine_test_tree_paths(${bin} ${src})
      engine_test_code_flags(${bin} "${ARG_OPTIMISED}")
      if(NOT ARG_NO_NEW)
        engine_link_new(${bin})
      endif()
      engine_add_gtest_program(${bin} ${label})
    endforeach()
    return()
  endif()
  if(NOT sources)
    return()
  endif()
  engine_folder_test_program(${label} "${ARG_NO_NEW}" program)
  file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  if(ARG_EXTRA_SOURCES)
    target_sources(${program} PRIVATE ${ARG_EXTRA_SOURCES})
  endif()
  if(ENGINE_UNITY_BUILD)
    engine_test_batches(${label} ${program} "${sources}" "${ARG_DEPS}" "${ARG_DEFINITIONS}" "${ARG_OPTIMISED}")
    return()
  endif()
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    set(bin test_${label}_${stem})
    add_library(${bin} OBJECT ${src})
    target_link_libraries(${bin} PUBLIC ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions(${bin} PRIVATE ${ARG_DEFINITIONS})
    engine_test_tree_paths(${bin} ${src})
    engine_test_code_flags(${bin} "${ARG_OPTIMISED}")
    target_link_libraries(${program} PRIVATE ${bin})
    engine_test_entry(${label} ${program} ${src} ${bin})
  endforeach()
endfunction()

# engine_test_programs_check(): at the end of the top folder. Lists which
# test files each test program links and adds the test that no two of them
# define the same name with external linkage (cmake/check_test_programs.py).
function(engine_test_programs_check)
  if(NOT ENGINE_FOLDER_TEST_PROGRAMS)
    return()
  endif()
  get_property(entries GLOBAL PROPERTY ENGINE_TEST_FILE_MANIFEST)
  list(JOIN entries "\n" text)
  set(manifest ${PROJECT_BINARY_DIR}/test_programs_manifest.txt)
  file(GENERATE OUTPUT ${manifest} CONTENT "${text}\n")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME cmake_test_programs_check
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_test_programs.py ${manifest}
      --nm ${CMAKE_NM})
  set_tests_properties(cmake_test_programs_check PROPERTIES LABELS cmake)
  # The check itself, on objects of its own made by the build's compiler.
  add_test(NAME cmake_test_programs_check_test
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/tests/check_test_programs_test.py
      ${CMAKE_CXX_COMPILER} ${CMAKE_NM})
  set_tests_properties(cmake_test_programs_check_test PROPERTIES LABELS cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL engine_test_programs_check)

# engine_sanitizer_defaults(): at the end of the top folder, in a sanitizer
# build. Every program, whichever folder made it, links the runtime defaults
# of cmake/sanitizer_defaults.cpp (the runtime looks for them by name, so they
# cannot wait in a library for a reference that never comes).
function(engine_sanitizer_defaults)
  add_library(engine_sanitizer_defaults OBJECT ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_libraries(${target} PRIVATE engine_sanitizer_defaults)
      endif()
    endforeach()
  endwhile()
endfunction()
if(ENGINE_SANITIZE)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL engine_sanitizer_defaults)
endif()

# engine_layering_check(): after every library is defined. Writes which folder
# each library owns and what it links, and makes the build fail when a
# library's code includes a header of a library it does not link, directly or
# through its dependencies: the CMake graph is the architecture.
function(engine_layering_check)
  get_property(entries GLOBAL PROPERTY ENGINE_LIBRARY_MANIFEST)
  set(manifest ${PROJECT_BINARY_DIR}/layering_manifest.txt)
  set(text "")
  set(scanned "")
  foreach(entry ${entries})
    string(REPLACE "|" ";" fields "${entry}")
    list(JOIN fields ";" line)
    string(APPEND text "${line}\n")
    list(GET fields 1 folder)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND scanned ${files})
  endforeach()
  file(WRITE ${manifest}.in "${text}")
  configure_file(${manifest}.in ${manifest} COPYONLY)
  list(REMOVE_DUPLICATES scanned)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/layering.ok
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/check_layering.py
      ${manifest} ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/layering.ok
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/check_layering.py ${manifest} ${scanned}
    COMMENT "Checking that every library includes only what it links"
    VERBATIM)
  add_custom_target(layering_check ALL DEPENDS ${PROJECT_BINARY_DIR}/layering.ok)
  # The check itself, on a small tree of its own.
  add_test(NAME cmake_layering_check
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/tests/check_layering_test.py)
  set_tests_properties(cmake_layering_check PROPERTIES LABELS cmake)
  # How the unity build groups files, on a small tree of its own.
  add_test(NAME cmake_unity_batches_check
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/cmake/tests/unity_batches_test.py)
  set_tests_properties(cmake_unity_batches_check PROPERTIES LABELS cmake)
endfunction()
