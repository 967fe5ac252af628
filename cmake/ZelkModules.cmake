# Conventions that keep module folders free of build boilerplate:
#  - in a module or program folder, NAME_win32.cpp is built only for Windows
#    and NAME_native.cpp only natively; every other .cpp is platform-free;
#  - in a test folder, every NAME_test.cpp is its own test program (native and
#    Windows), every NAME_wintest.cpp one that runs only under Windows.

# The sources of the current folder that this platform builds, into var.
function(zelk_platform_sources var)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  set(sources)
  foreach(src ${all})
    if(src MATCHES "_win32\\.cpp$")
      if(WIN32)
        list(APPEND sources ${src})
      endif()
    elseif(src MATCHES "_native\\.cpp$")
      if(NOT WIN32)
        list(APPEND sources ${src})
      endif()
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

function(zelk_module target)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  zelk_platform_sources(sources)
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${A_LIBS})
endfunction()

function(zelk_test_folder prefix)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(WIN32)
    file(GLOB wintests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_wintest.cpp)
    list(APPEND tests ${wintests})
  endif()
  foreach(src ${tests})
    get_filename_component(name ${src} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${A_LIBS} zelk_test_common GTest::gtest_main)
    target_precompile_headers(${target} REUSE_FROM zelk_test_common)
    gtest_discover_tests(${target}
      TEST_PREFIX "${ZELK_PLATFORM}.${prefix}."
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120 ENVIRONMENT "ZELK_BUILD_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()
