# What the product ships, and the ZIP a Windows user unpacks.
#
# QovTasks.exe runs from a folder of its own, the program folder (build/<arch>/QovTasks/), with
# every library and program it or its libraries load or start beside it, and its identity file. The
# build leaves that folder as build/<arch>/QovTasks-<arch>.zip (target qov_package, part of the
# default build; building it alone builds just what ships): one folder QovTasks/ that runs where it
# is unpacked. The product is 32-bit: the i686 ZIP is the one a user gets.
#
# The ZIP holds stripped copies of the programs and libraries: their line tables are most of their
# size, and under Wine their pages are held as private memory. What was stripped goes beside it as
# QovTasks-<arch>-debug.zip, one <file>.debug each under QovTasks/, which every copy names in its
# debug link: unpacked over the program's folder, gdb and addr2line read a crash address back.
# The program folder the tests run from keeps its debug information.
#
# The libraries keep their export names undecorated through a module-definition file each, which
# qov_dll_exports also leaves in build/<arch>/exports/ for scripts/check-exports.sh.

# Beside QovTasks.exe: the targets and the files of the source tree.
set(QOV_PROGRAM_FOLDER_TARGETS MorvekCore MorvekControls QovTools Qov MorvekCalendar QovHtmlEditor)
set(QOV_PROGRAM_FOLDER_FILES ${PROJECT_SOURCE_DIR}/resources/oem.ini)
set(QOV_PROGRAM_FOLDER ${CMAKE_BINARY_DIR}/QovTasks)
set(QOV_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/QovTasks-${CMAKE_SYSTEM_PROCESSOR}.zip)
set(QOV_PACKAGE_DEBUG_ZIP ${CMAKE_BINARY_DIR}/QovTasks-${CMAKE_SYSTEM_PROCESSOR}-debug.zip)
# Where the ZIPs' files are put together: package/QovTasks/.
set(QOV_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package)

# The binutils of the target architecture: another one's objcopy would write a file for its own.
foreach(tool objcopy objdump nm addr2line)
  string(TOUPPER ${tool} var)
  find_program(QOV_${var} ${QOV_TRIPLE}-${tool} REQUIRED)
endforeach()

# qov_dll_exports(target DEF file): the library exports what the .def names, undecorated on i686
# too (the linker maps each plain name to its stdcall symbol); its functions carry no dllexport, so
# the .def is the whole export table.
function(qov_dll_exports target)
  cmake_parse_arguments(A "" "DEF" "" ${ARGN})
  target_sources(${target} PRIVATE ${A_DEF})
  target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
  get_target_property(name ${target} OUTPUT_NAME)
  configure_file(${A_DEF} ${CMAKE_BINARY_DIR}/exports/${name}.def COPYONLY)
endfunction()

# The file name of a shipped target.
function(qov_shipped_name target out)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    string(APPEND name ${CMAKE_EXECUTABLE_SUFFIX})
  else()
    string(APPEND name ${CMAKE_SHARED_LIBRARY_SUFFIX})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The files of the source tree that ship, each copied into the folder when it changed; the copies
# go to the list out.
function(qov_copy_shipped_files folder out)
  set(copies "")
  foreach(f ${QOV_PROGRAM_FOLDER_FILES})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${folder}/${name}
      DEPENDS ${f} VERBATIM)
    list(APPEND copies ${folder}/${name})
  endforeach()
  set(${out} ${copies} PARENT_SCOPE)
endfunction()

# The program folder and the ZIPs, made once every target is defined (app/ comes before product/):
# each file of the folder copied when it changed, before QovTasks.exe is linked into the folder. The
# ZIPs are put together in package/QovTasks/ from the targets and files themselves, so whatever runs
# of the program left in its folder stays out.
function(qov_program_folder_and_package)
  set(copies "")
  foreach(t ${QOV_PROGRAM_FOLDER_TARGETS})
    qov_shipped_name(${t} name)
    add_custom_command(OUTPUT ${QOV_PROGRAM_FOLDER}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${t}> ${QOV_PROGRAM_FOLDER}/${name}
      DEPENDS ${t} VERBATIM)
    list(APPEND copies ${QOV_PROGRAM_FOLDER}/${name})
  endforeach()
  qov_copy_shipped_files(${QOV_PROGRAM_FOLDER} file_copies)
  add_custom_target(qov_program_folder DEPENDS ${copies} ${file_copies})

  # Each program and library stripped into the stage beside its debug file; the identity file as
  # it is.
  set(stage ${QOV_PACKAGE_STAGE}/QovTasks)
  file(MAKE_DIRECTORY ${stage})
  set(originals "")
  set(stripped "")
  set(staged "")
  set(entries "")
  set(debug_entries "")
  foreach(t QovTasks ${QOV_PROGRAM_FOLDER_TARGETS})
    qov_shipped_name(${t} name)
    add_custom_command(OUTPUT ${stage}/${name} ${stage}/${name}.debug
      COMMAND ${QOV_OBJCOPY} --only-keep-debug $<TARGET_FILE:${t}> ${name}.debug
      COMMAND ${QOV_OBJCOPY} --strip-all --add-gnu-debuglink=${name}.debug $<TARGET_FILE:${t}> ${name}
      DEPENDS ${t} WORKING_DIRECTORY ${stage} VERBATIM)
    list(APPEND originals $<TARGET_FILE:${t}>)
    list(APPEND stripped ${stage}/${name})
    list(APPEND staged ${stage}/${name} ${stage}/${name}.debug)
    list(APPEND entries QovTasks/${name})
    list(APPEND debug_entries QovTasks/${name}.debug)
  endforeach()
  qov_copy_shipped_files(${stage} file_copies)
  foreach(copy ${file_copies})
    get_filename_component(name ${copy} NAME)
    list(APPEND staged ${copy})
    list(APPEND entries QovTasks/${name})
  endforeach()

  # No ZIP is made until every copy is found stripped and reads back through its debug file as its
  # original does.
  set(checked ${QOV_PACKAGE_STAGE}/stripped-and-debug.checked)
  string(REPLACE ";" "|" originals_arg "${originals}")
  string(REPLACE ";" "|" stripped_arg "${stripped}")
  add_custom_command(OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} -DORIGINALS=${originals_arg} -DSTRIPPED=${stripped_arg} -DOBJDUMP=${QOV_OBJDUMP}
            -DNM=${QOV_NM} -DADDR2LINE=${QOV_ADDR2LINE} -P ${PROJECT_SOURCE_DIR}/cmake/QovCheckStripped.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${checked}
    DEPENDS ${staged} ${PROJECT_SOURCE_DIR}/cmake/QovCheckStripped.cmake VERBATIM)

  add_custom_command(OUTPUT ${QOV_PACKAGE_ZIP} ${QOV_PACKAGE_DEBUG_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QOV_PACKAGE_ZIP} ${QOV_PACKAGE_DEBUG_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${QOV_PACKAGE_ZIP} --format=zip ${entries}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${QOV_PACKAGE_DEBUG_ZIP} --format=zip ${debug_entries}
    DEPENDS ${checked} ${staged}
    WORKING_DIRECTORY ${QOV_PACKAGE_STAGE} VERBATIM)
  add_custom_target(qov_package ALL DEPENDS ${QOV_PACKAGE_ZIP} ${QOV_PACKAGE_DEBUG_ZIP})
endfunction()
cmake_language(DEFER CALL qov_program_folder_and_package)
