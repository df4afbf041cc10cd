# Helpers shared by the folders' CMakeLists.
#
# Layers are include roots. Each layer's sources are reached as "<layer>/File.h" through a folder of
# the build tree that holds only a link to that layer, so a target sees its own layer and those it
# links, never the repository root: an include that runs upward does not compile.

# qov_include_root(var PATHS rel...): a folder of the build tree in which each rel (a path below the
# repository root) is reachable under its own name; its path goes into var.
function(qov_include_root var)
  cmake_parse_arguments(A "" "" "PATHS" ${ARGN})
  string(REPLACE "/" "_" key "${A_PATHS}")
  string(REPLACE ";" "+" key "${key}")
  set(root ${CMAKE_BINARY_DIR}/include/${key})
  foreach(rel ${A_PATHS})
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${rel})
      message(FATAL_ERROR "include root: no folder ${rel}")
    endif()
    get_filename_component(parent ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${rel})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${rel} ${root}/${rel} SYMBOLIC)
    endif()
  endforeach()
  set(${var} ${root} PARENT_SCOPE)
endfunction()

# qov_glob_sources(var DIR dir): every .cpp of dir (not its sub-folders); none is an error.
function(qov_glob_sources var)
  cmake_parse_arguments(A "" "DIR" "" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "no sources in ${A_DIR}")
  endif()
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# qov_layer(name DIR rel [DEPS libs...]): the static library of a layer, every .cpp of its folder;
# it publishes the layer's include root, and what it links publicly is what its users see too.
function(qov_layer name)
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  qov_glob_sources(srcs DIR ${PROJECT_SOURCE_DIR}/${A_DIR})
  qov_include_root(root PATHS ${A_DIR})
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# qov_private_root(target rel...): the target reaches the given folders (its own, for a product
# stand-in on top of the layers) by their names, without publishing them.
function(qov_private_root target)
  qov_include_root(root PATHS ${ARGN})
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# qov_test_program(name DIR dir [LIBS libs...] [NEEDS targets...] [TIMEOUT s]): one GoogleTest
# program from every .cpp in dir, run once by ctest (through Wine), so one Wine start covers all of
# its cases. It compiles with the shared precompiled header (qov_precompile_headers) and, in a build
# whose tests cannot run here (QOV_SHIP_ONLY), is built only when named. NEEDS names the programs and DLLs it starts or loads from the program folder: they are
# built before it, a missing one fails the configuration, and the program runs no case unless each
# is in its folder (tests/support/test_main.cpp).
function(qov_test_program name)
  cmake_parse_arguments(A "" "DIR;TIMEOUT" "LIBS;NEEDS" ${ARGN})
  qov_glob_sources(srcs DIR ${A_DIR})
  set(needs "")
  foreach(dep ${A_NEEDS})
    # Relative to the test folder: a program may live in a folder of its own (QovTasks.exe does).
    string(APPEND needs "L\"$<PATH:RELATIVE_PATH,$<TARGET_FILE:${dep}>,${CMAKE_BINARY_DIR}/bin>\", ")
  endforeach()
  set(needs_src ${CMAKE_CURRENT_BINARY_DIR}/${name}_needs.cpp)
  file(GENERATE OUTPUT ${needs_src} CONTENT
       "namespace qtest {\nextern const wchar_t* const kDeclaredNeeds[];\nconst wchar_t* const kDeclaredNeeds[] = {${needs}nullptr};\n}\n")
  add_executable(${name} ${srcs} ${needs_src})
  # The list of needs includes nothing: the shared headers would only cost it time.
  set_source_files_properties(${needs_src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${A_DIR})
  qov_include_root(own PATHS ${rel})
  target_include_directories(${name} PRIVATE ${own})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qov_test_support GTest::gtest)
  foreach(dep ${A_NEEDS})
    add_dependencies(${name} ${dep})
  endforeach()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  if(QOV_SHIP_ONLY)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
endfunction()

# qov_test_groups(prefix DIR dir LIBS ... [NEEDS ...]): one test program per sub-folder of dir,
# named prefix_<sub>. Every group gets NEEDS; a group that needs more says so in the variable
# <prefix>_<sub>_NEEDS, set before the call, and may link more through <prefix>_<sub>_LIBS.
function(qov_test_groups prefix)
  cmake_parse_arguments(A "" "DIR" "LIBS;NEEDS" ${ARGN})
  file(GLOB subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${A_DIR}/*)
  foreach(sub ${subs})
    if(IS_DIRECTORY ${sub})
      get_filename_component(leaf ${sub} NAME)
      qov_test_program(${prefix}_${leaf} DIR ${sub}
                       LIBS ${A_LIBS} ${${prefix}_${leaf}_LIBS}
                       NEEDS ${A_NEEDS} ${${prefix}_${leaf}_NEEDS})
    endif()
  endforeach()
endfunction()

# qov_add_subfolders(dir): add_subdirectory for every sub-folder of dir; each must have a
# CMakeLists.txt.
function(qov_add_subfolders dir)
  file(GLOB subs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  foreach(sub ${subs})
    if(IS_DIRECTORY ${sub})
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

# Precompiled headers. The platform headers dominate compile time (windows.h alone is about half of
# a typical source's), so every C++ target of the project compiles with a shared precompiled header
# of them, built once per build tree for each set of flags (qov_precompile_headers). The shipped
# code's holds no more: a larger one costs a small source more to load than it saves, and at -O2 GCC
# reports false -Warray-bounds warnings inside the standard library's string code when <string>
# comes from a precompiled header. winsock2.h comes first because it must come before windows.h
# wherever a source uses it.
set(QOV_PCH_HEADERS <winsock2.h> <windows.h>)

# qov_collect_targets(var DIR dir TYPES types...): the targets of those types (EXECUTABLE,
# STATIC_LIBRARY ...) that dir and its sub-folders of the repository define (not GoogleTest's).
function(qov_collect_targets var)
  cmake_parse_arguments(A "" "DIR" "TYPES" ${ARGN})
  set(found "")
  get_property(targets DIRECTORY ${A_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type IN_LIST A_TYPES)
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${A_DIR} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${sub} NORMALIZE inside)
    if(inside)
      qov_collect_targets(more DIR ${sub} TYPES ${A_TYPES})
      list(APPEND found ${more})
    endif()
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# The test programs and what only they build (their support libraries, fixtures, GoogleTest) compile
# with less optimisation and line tables only: their own code was most of the build's time and runs
# quickly either way, and a crash backtrace under Wine needs no more than the line tables. The code
# under test keeps the shipped flags, since the tests link the very libraries that ship.
# tests/CMakeLists.txt gives them to every target of its folder. GoogleTest's macros come from a
# precompiled header there, which loses their system-header standing: an EXPECT_ under a bare if
# would warn about GoogleTest's own inner else.
set(QOV_TEST_COMPILE_OPTIONS -Og -g1 -Wno-dangling-else)

# qov_pch_owner(name [OPTIONS opts...] [USES lib] HEADERS headers...): an owner of a shared
# precompiled header, built when a target that reuses it is. USES: the library's headers and
# definitions, taken without waiting for the library to be built.
function(qov_pch_owner name)
  cmake_parse_arguments(A "" "USES" "OPTIONS;HEADERS" ${ARGN})
  set(src ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// The owner of a shared precompiled header.\n")
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${src})
  target_compile_options(${name} PRIVATE ${A_OPTIONS})
  if(A_USES)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:${A_USES},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${A_USES},INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:${A_USES},INTERFACE_COMPILE_OPTIONS>)
  endif()
  target_precompile_headers(${name} PRIVATE ${A_HEADERS})
endfunction()

# Called once at the end of the top-level CMakeLists, when every target is defined: each C++ target
# without precompiled headers of its own reuses a shared one: the shipped code qov_pch, the
# test-only code qov_pch_test (its flags), and the GoogleTest programs qov_pch_gtest, which holds
# GoogleTest as well since every source of theirs includes it (at -O1 the string code it brings
# along gives no false -Warray-bounds).
function(qov_precompile_headers)
  # A target compiled with other -std, -O or -g, or other definitions of macros these headers test,
  # cannot use an owner's header (-Winvalid-pch says so).
  qov_pch_owner(qov_pch HEADERS ${QOV_PCH_HEADERS})
  qov_pch_owner(qov_pch_test OPTIONS ${QOV_TEST_COMPILE_OPTIONS} HEADERS ${QOV_PCH_HEADERS})
  if(TARGET gtest)
    qov_pch_owner(qov_pch_gtest OPTIONS ${QOV_TEST_COMPILE_OPTIONS} USES gtest
                  HEADERS ${QOV_PCH_HEADERS} <gtest/gtest.h>)
  endif()
  set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
  qov_collect_targets(targets DIR ${PROJECT_SOURCE_DIR}
                      TYPES EXECUTABLE STATIC_LIBRARY SHARED_LIBRARY MODULE_LIBRARY OBJECT_LIBRARY)
  foreach(t ${targets})
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reused ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(t MATCHES "^qov_pch" OR own OR reused)
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    cmake_path(IS_PREFIX tests_dir ${dir} NORMALIZE test_only)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(test_only AND TARGET qov_pch_gtest AND ("GTest::gtest" IN_LIST libs OR "qov_test_support" IN_LIST libs))
      target_precompile_headers(${t} REUSE_FROM qov_pch_gtest)
    elseif(test_only)
      target_precompile_headers(${t} REUSE_FROM qov_pch_test)
    else()
      target_precompile_headers(${t} REUSE_FROM qov_pch)
    endif()
  endforeach()
endfunction()
