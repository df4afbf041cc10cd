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

# Called once at the end of the top-level CMakeLists, when every program is defined.
function(qov_embed_manifests)
  qov_collect_targets(programs DIR ${PROJECT_SOURCE_DIR} TYPES EXECUTABLE)
  foreach(p ${programs})
    qov_embed_manifest(${p})
  endforeach()
endfunction()
