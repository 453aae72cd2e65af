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
  if("gui" IN_LIST T_LABELS)
    # Real display driver and X display (scripts/gui-wine); one at a time,
    # since they share the display's focus. 77: no display was set up.
    add_test(NAME ${T_NAME}
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/gui-wine $<TARGET_FILE:${T_NAME}> --gtest_color=no
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND T_RESOURCE_LOCK gui_display)
    set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77
                         ENVIRONMENT "KIV_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots")
  elseif("netns" IN_LIST T_LABELS)
    # A network namespace of its own with the mail server on port 25
    # (scripts/netns-run). 77: no prefix for it was set up.
    add_test(NAME ${T_NAME}
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/netns-run $<TARGET_FILE:${T_NAME}> --gtest_color=no
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND T_RESOURCE_LOCK netns_prefix)
    set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${T_NAME}
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-gtest $<TARGET_FILE:${T_NAME}> --gtest_color=no
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
                       LABELS "${T_LABELS}")
  if(T_RESOURCE_LOCK)
    # Named kernel objects are shared by every program on one wineserver.
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
