# The media converter in Tesvel's Support folder, staged at
# ${CMAKE_BINARY_DIR}/tesvel/Support/ffmpeg.exe from the static build that
# scripts/build-ffmpeg.sh leaves in ZELK_THIRD_PARTY.
set(converter_exe ${ZELK_THIRD_PARTY}/ffmpeg/ffmpeg.exe)
set(tesvel_support ${CMAKE_BINARY_DIR}/tesvel/Support)

if(NOT EXISTS ${converter_exe})
  message(FATAL_ERROR "ffmpeg.exe missing in '${ZELK_THIRD_PARTY}/ffmpeg': run ./run build")
endif()

add_custom_command(OUTPUT ${tesvel_support}/ffmpeg.exe
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${converter_exe} ${tesvel_support}/ffmpeg.exe
  DEPENDS ${converter_exe}
  COMMENT "Staging Support/ffmpeg.exe")
add_custom_target(tesvel_converter_support DEPENDS ${tesvel_support}/ffmpeg.exe)
add_dependencies(Tesvel tesvel_converter_support)
