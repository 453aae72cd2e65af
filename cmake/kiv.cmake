# Helpers shared by every folder's build: warnings for our own targets and
# one ctest entry per test program (tests run under Wine as the emulator).

function(kiv_target_warnings target)
  target_compile_options(${target} PRIVATE ${KIV_WARNINGS})
endfunction()

# kiv_add_test(NAME name SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s]
#              [RESOURCE_LOCK ...])
# Builds one GoogleTest program; ctest runs it under Wine from the build tree.
function(kiv_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  kiv_target_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} gmock gtest_main)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       LABELS "${T_LABELS}")
  if(T_RESOURCE_LOCK)
    # Named kernel objects are shared by every program on one wineserver.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
