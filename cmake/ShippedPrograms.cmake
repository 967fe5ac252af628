# Programs and DLLs that users run or that a setup carries go out without
# their debug information and symbol table: the debug information moves
# beside the program in the build tree (NAME.exe.debug) and the program keeps
# a link to it, so a debugger or addr2line still turns a reported crash
# address into a line. The strip is a step of the link itself, so everything
# after it, tests included, sees the program as it ships.
#
# zelk_shipped(TARGET [AT_MOST BYTES]): AT_MOST is a size the shipped file
# must stay within, checked by the test that zelk_shipped_programs_test adds.
function(zelk_shipped target)
  cmake_parse_arguments(A "" "AT_MOST" "" ${ARGN})
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "zelk_shipped(${target}): no objcopy found for this toolchain")
  endif()
  set(file $<TARGET_FILE:${target}>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${file}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${file}.debug ${file}
    VERBATIM)
  if(A_AT_MOST)
    set_property(GLOBAL APPEND PROPERTY ZELK_SHIPPED_FILES --at-most ${A_AT_MOST})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZELK_SHIPPED_FILES ${file})
endfunction()

# One test over everything this tree ships, once all of it is defined.
function(zelk_shipped_programs_test)
  get_property(files GLOBAL PROPERTY ZELK_SHIPPED_FILES)
  if(NOT files)
    return()
  endif()
  string(REGEX REPLACE "objcopy$" "objdump" objdump ${CMAKE_OBJCOPY})
  add_test(NAME ${ZELK_PLATFORM}.shipped.ProgramsGoWithoutDebugInformation
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/tests/shipped_programs_test.sh
                   ${CMAKE_OBJCOPY} ${objdump} ${files})
endfunction()
