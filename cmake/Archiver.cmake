# The archiver and the SCORM templates in Tesvel's Support folder, staged at
# ${CMAKE_BINARY_DIR}/tesvel/Support: 7za.exe (scripts/build-7za.sh) and the
# Scorm\Scorm12 and Scorm\Scorm2004 folders, our templates beside the official
# schema files (scripts/scorm-schemas.sh). Both scripts fill ZELK_THIRD_PARTY.
set(archiver_exe ${ZELK_THIRD_PARTY}/7za/7za.exe)
set(scorm_schemas ${ZELK_THIRD_PARTY}/scorm-schemas)
set(scorm_templates ${CMAKE_SOURCE_DIR}/host/lecture/scorm_templates)
set(tesvel_support ${CMAKE_BINARY_DIR}/tesvel/Support)

if(NOT EXISTS ${archiver_exe})
  message(FATAL_ERROR "7za.exe missing in '${ZELK_THIRD_PARTY}/7za': run ./run build")
endif()

set(staged ${tesvel_support}/7za.exe)
add_custom_command(OUTPUT ${tesvel_support}/7za.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${archiver_exe} ${tesvel_support}/7za.exe
  DEPENDS ${archiver_exe}
  COMMENT "Staging Support/7za.exe")

foreach(version Scorm12 Scorm2004)
  file(GLOB schema_files CONFIGURE_DEPENDS ${scorm_schemas}/${version}/*.xsd ${scorm_schemas}/${version}/*.dtd)
  if(NOT schema_files)
    message(FATAL_ERROR "SCORM schema files missing in '${scorm_schemas}/${version}': run ./run build")
  endif()
  set(sources ${scorm_templates}/${version}/imsmanifest.xml ${scorm_templates}/${version}/Scorm.html
      ${schema_files})
  set(outputs)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME)
    list(APPEND outputs ${tesvel_support}/Scorm/${version}/${name})
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tesvel_support}/Scorm/${version}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${sources} ${tesvel_support}/Scorm/${version}
    DEPENDS ${sources}
    COMMENT "Staging Support/Scorm/${version}")
  list(APPEND staged ${outputs})
endforeach()

add_custom_target(tesvel_archiver_support DEPENDS ${staged})
add_dependencies(Tesvel tesvel_archiver_support)
