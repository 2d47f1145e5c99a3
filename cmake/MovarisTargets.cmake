# Build settings shared by every target of the project.

if(MOVARIS_SANITIZE)
  add_compile_options(-fsanitize=${MOVARIS_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MOVARIS_SANITIZE})
endif()

# Warnings as errors on our own code only; third-party headers come in as
# system includes and stay quiet.
function(movaris_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Registers a GoogleTest executable; each test runs in a process of its own
# because the library keeps process-global state. LABEL names the module.
function(movaris_add_test target label)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  movaris_strict(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Renders that tests keep for people to look at.
  target_compile_definitions(${target} PRIVATE MOVARIS_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
                                               MOVARIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
