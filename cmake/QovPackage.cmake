# What the product ships, and the ZIP a Windows user unpacks.
#
# QovTasks.exe runs from a folder of its own, the program folder (build/<arch>/QovTasks/), with
# every library and program it or its libraries load or start beside it, and its identity file. The
# build leaves that folder as build/<arch>/QovTasks-<arch>.zip (target qov_package, part of the
# default build; building it alone builds just what ships): one folder QovTasks/ that runs where it
# is unpacked. The product is 32-bit: the i686 ZIP is the one a user gets.
#
# The libraries keep their export names undecorated through a module-definition file each, which
# qov_dll_exports also leaves in build/<arch>/exports/ for scripts/check-exports.sh.

# Beside QovTasks.exe: the targets and the files of the source tree.
set(QOV_PROGRAM_FOLDER_TARGETS MorvekCore MorvekControls QovTools Qov MorvekCalendar QovHtmlEditor)
set(QOV_PROGRAM_FOLDER_FILES ${PROJECT_SOURCE_DIR}/resources/oem.ini)
set(QOV_PROGRAM_FOLDER ${CMAKE_BINARY_DIR}/QovTasks)
set(QOV_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/QovTasks-${CMAKE_SYSTEM_PROCESSOR}.zip)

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

# The program folder and the ZIP, made once every target is defined (app/ comes before product/):
# each file of the folder copied when it changed, before QovTasks.exe is linked into the folder; the
# ZIP holds the folder's own files only, whatever runs of the program left beside them.
function(qov_program_folder_and_package)
  set(copies "")
  set(entries QovTasks/$<TARGET_FILE_NAME:QovTasks>)
  foreach(t ${QOV_PROGRAM_FOLDER_TARGETS})
    get_target_property(name ${t} OUTPUT_NAME)
    if(NOT name)
      set(name ${t})
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      string(APPEND name ${CMAKE_EXECUTABLE_SUFFIX})
    else()
      string(APPEND name ${CMAKE_SHARED_LIBRARY_SUFFIX})
    endif()
    add_custom_command(OUTPUT ${QOV_PROGRAM_FOLDER}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${t}> ${QOV_PROGRAM_FOLDER}/${name}
      DEPENDS ${t} VERBATIM)
    list(APPEND copies ${QOV_PROGRAM_FOLDER}/${name})
    list(APPEND entries QovTasks/${name})
  endforeach()
  foreach(f ${QOV_PROGRAM_FOLDER_FILES})
    get_filename_component(name ${f} NAME)
    add_custom_command(OUTPUT ${QOV_PROGRAM_FOLDER}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${f} ${QOV_PROGRAM_FOLDER}/${name}
      DEPENDS ${f} VERBATIM)
    list(APPEND copies ${QOV_PROGRAM_FOLDER}/${name})
    list(APPEND entries QovTasks/${name})
  endforeach()
  add_custom_target(qov_program_folder DEPENDS ${copies})

  add_custom_command(OUTPUT ${QOV_PACKAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${QOV_PACKAGE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${QOV_PACKAGE_ZIP} --format=zip ${entries}
    DEPENDS QovTasks ${copies}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
  add_custom_target(qov_package ALL DEPENDS ${QOV_PACKAGE_ZIP})
endfunction()
cmake_language(DEFER CALL qov_program_folder_and_package)
