include(GoogleTest)

# sonorix_add_test(<name> LABEL unit|integration|e2e SOURCES ... LIBS ...)
# Unit tests need no display or services; integration tests run inside the headless desktop
# started by scripts/test.
function(sonorix_add_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  sonorix_place_http_helper(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS ${ARG_LABEL} DISCOVERY_TIMEOUT 60)
  set_property(GLOBAL APPEND PROPERTY SONORIX_TEST_TARGETS_${ARG_LABEL} ${name})
endfunction()

# The HTTP client starts its helper, sonorix-http, from beside the running program: a test or
# benchmark program finds it there as a link to the built one.
function(sonorix_place_http_helper target)
  add_dependencies(${target} sonorix-http)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:sonorix-http>
      $<TARGET_FILE_DIR:${target}>/sonorix-http
    VERBATIM)
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt, so each
# module keeps its own test and benchmark definitions.
function(sonorix_add_child_dirs)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# sonorix_test_whisper_model(<file name> [generator options...]): a whisper.cpp model file
# written at build time by tests/support/make_test_whisper_model.py into
# <build>/test-models/, reproducible byte for byte. Adds the file to the target
# sonorix_test_whisper_models, which the tests that read them depend on.
find_package(Python3 COMPONENTS Interpreter)
if(NOT TARGET sonorix_test_whisper_models)
  add_custom_target(sonorix_test_whisper_models)
endif()
set(SONORIX_TEST_MODELS_DIR ${PROJECT_BINARY_DIR}/test-models)
function(sonorix_test_whisper_model file)
  set(output ${SONORIX_TEST_MODELS_DIR}/${file})
  get_property(made GLOBAL PROPERTY SONORIX_TEST_WHISPER_MODELS)
  if(file IN_LIST made)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY SONORIX_TEST_WHISPER_MODELS ${file})
  set(generator ${PROJECT_SOURCE_DIR}/tests/support/make_test_whisper_model.py)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${SONORIX_TEST_MODELS_DIR}
    COMMAND Python3::Interpreter ${generator} ${ARGN} ${output}
    DEPENDS ${generator}
    COMMENT "Writing the test model ${file}" VERBATIM)
  string(MAKE_C_IDENTIFIER "sonorix_test_model_${file}" target)
  add_custom_target(${target} DEPENDS ${output})
  add_dependencies(sonorix_test_whisper_models ${target})
endfunction()
