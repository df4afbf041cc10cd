# The application manifest (resources/QovProgram.manifest.in, one source for every program) is
# embedded in each program the build makes: the product's programs, the tests and the benchmarks
# alike, so that the tests run the code as the product runs it.

set(QOV_MANIFEST_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/QovProgram.manifest.in)

# qov_embed_manifest(target): the manifest with the program's name as its resource 1 (RT_MANIFEST).
function(qov_embed_manifest target)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(QOV_PROGRAM_NAME ${name})
  set(dir ${CMAKE_BINARY_DIR}/manifests)
  configure_file(${QOV_MANIFEST_TEMPLATE} ${dir}/${target}.manifest @ONLY)
  file(CONFIGURE OUTPUT ${dir}/${target}_manifest.rc
       CONTENT "1 24 \"${dir}/${target}.manifest\"\n" @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}_manifest.rc)
endfunction()

# Every executable target of dir and its sub-folders, into var.
function(qov_collect_executables var dir)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qov_collect_executables(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# Called once at the end of the top-level CMakeLists, when every program is defined.
function(qov_embed_manifests)
  qov_collect_executables(programs ${PROJECT_SOURCE_DIR})
  foreach(p ${programs})
    qov_embed_manifest(${p})
  endforeach()
endfunction()
