# Build settings shared by every target of the project.

if(MOVARIS_SANITIZE)
  add_compile_options(-fsanitize=${MOVARIS_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MOVARIS_SANITIZE})
  # The sanitizer builds link some twenty large test programs; lld links each
  # in less than half the time of the default linker. The release build keeps
  # the default.
  find_program(MOVARIS_LLD ld.lld)
  if(MOVARIS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Warnings as errors on our own code only; third-party headers come in as
# system includes and stay quiet. -Wshadow: a local that hides a member or an
# outer name reads as the one it hides.
# A unity build includes each source into a batch file, so GCC takes a type in
# a source's anonymous namespace for one in a header: -Wsubobject-linkage
# would flag every class that holds one.
function(movaris_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Werror)
  if(CMAKE_UNITY_BUILD)
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Registers a GoogleTest executable. LABEL names the module. The program runs
# whole, in SHARDS parts (default 1) that ctest runs side by side: GoogleTest
# gives every part each SHARDS-th test. A test process under the sanitizers
# takes up to half a second of processor time to start, several times what
# most tests take, so a process per test would be most of the run; and the
# tests must pass side by side in one process anyway.
function(movaris_add_test target label)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  movaris_strict(${target})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Linked at a fixed address: a position-independent test program spends a
  # good part of its start-up relocating the sanitizers' data about each
  # checked line.
  target_link_options(${target} PRIVATE -no-pie)
  # Renders that tests keep for people to look at.
  target_compile_definitions(${target} PRIVATE MOVARIS_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
                                               MOVARIS_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # One target per label builds a module's test programs, e.g. tests_sdk.
  if(NOT TARGET tests_${label})
    add_custom_target(tests_${label})
  endif()
  add_dependencies(tests_${label} ${target})
  math(EXPR last_shard "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last_shard})
    if(ARG_SHARDS EQUAL 1)
      set(name ${target})
    else()
      set(name ${target}/${shard})
    endif()
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES
      LABELS ${label}
      TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()

# Precompiles the Qt and standard headers most sources of a windowed library
# include: parsing them is most of such a source's compile time.
function(movaris_precompile_qt target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "movaris_precompile_qt: there is no target ${target}")
  endif()
  # A unity batch parses its headers once already; a precompiled header on
  # top costs more to make than it saves there.
  get_target_property(batched ${target} UNITY_BUILD)
  if(batched)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <algorithm> <array> <chrono> <cmath> <functional> <map> <memory> <optional> <string> <string_view> <vector>
    <QAbstractButton> <QApplication> <QDialog> <QGroupBox> <QImage> <QLabel> <QLineEdit> <QPainter>
    <QPlainTextEdit> <QPointer> <QPushButton> <QString> <QTimer> <QWidget>)
endfunction()

# Precompiles the test framework and the standard headers the test sources
# include, with QT the Qt and QtTest headers of the window tests as well.
function(movaris_precompile_test target)
  cmake_parse_arguments(ARG "QT" "" "" ${ARGN})
  if(NOT TARGET ${target})
    message(FATAL_ERROR "movaris_precompile_test: there is no target ${target}")
  endif()
  # A unity batch parses its headers once already; a precompiled header on
  # top costs more to make than it saves there.
  get_target_property(batched ${target} UNITY_BUILD)
  if(batched)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cmath> <cstdint> <filesystem> <fstream> <functional> <limits>
    <optional> <string> <thread> <vector>)
  if(ARG_QT)
    target_precompile_headers(${target} PRIVATE
      <QAbstractButton> <QApplication> <QComboBox> <QDir> <QGroupBox> <QImage> <QLabel> <QLineEdit> <QPainter>
      <QPlainTextEdit> <QPointer> <QTest> <QTimer>)
  endif()
endfunction()

# Stops the configuration when target reaches a library whose name matches
# one of the patterns (regular expressions) through its link libraries,
# directly or through any library it links: the window-less floors must build
# and link without a toolkit. Call once every target is defined.
function(movaris_forbid_links target)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
    if(current STREQUAL "" OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    foreach(forbidden ${ARGN})
      if(current MATCHES "${forbidden}")
        message(FATAL_ERROR "${target} reaches ${current} through its link libraries, which it must not")
      endif()
    endforeach()
    if(TARGET ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        list(APPEND queue ${aliased})
      endif()
      get_target_property(type ${current} TYPE)
      set(properties INTERFACE_LINK_LIBRARIES)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT current MATCHES "::")
        list(APPEND properties LINK_LIBRARIES)
      endif()
      foreach(property ${properties})
        get_target_property(libraries ${current} ${property})
        if(libraries)
          list(APPEND queue ${libraries})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()
