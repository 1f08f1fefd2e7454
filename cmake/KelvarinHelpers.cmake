# Small helpers shared by every CMakeLists of the project.

# Warnings for our own code. Third-party headers come from /usr/include and stay quiet.
function(kelvarin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(KELVARIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# kelvarin_link_to_every_program(<object library> <dir>): links the object library into every executable
# made in <dir> and the folders below it.
function(kelvarin_link_to_every_program objects dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE ${objects})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    kelvarin_link_to_every_program(${objects} "${subdir}")
  endforeach()
endfunction()

# kelvarin_library(<name> MODULES <dir>... [SOURCES <file>...] [DEPS <target>...])
# A static library made of every .cpp file in the listed module folders (relative to src/).
function(kelvarin_library name)
  cmake_parse_arguments(ARG "" "" "MODULES;SOURCES;DEPS" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(dir IN LISTS ARG_MODULES)
    file(GLOB found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A layer whose modules are still empty stays a valid target.
    set(sources "${PROJECT_SOURCE_DIR}/src/core/empty.cpp")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kelvarin_warnings(${name})
endfunction()

# kelvarin_tests(<dir> LABEL <label> [UI] [SERIAL] LIBS <target>...)
# One test program per folder of tests/: every *_test.cpp in it, labelled with its layer. A nested
# folder such as ui/kit makes the program ui_kit_tests. UI programs link the interface test harness
# (tests/ui/support), whose main() makes the offscreen QGuiApplication. SERIAL programs run while no
# other test runs: they start the whole program and play real media through it.
function(kelvarin_tests dir)
  cmake_parse_arguments(ARG "UI;SERIAL" "LABEL" "LIBS" ${ARGN})
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" target "${dir}_tests")
  add_executable(${target} ${sources})
  if(ARG_UI)
    target_link_libraries(${target} PRIVATE kelvarin_uitest ${ARG_LIBS} GTest::gmock)
    kelvarin_precompile(${target} uitests)
  else()
    target_link_libraries(${target} PRIVATE kelvarin_testsupport ${ARG_LIBS} GTest::gtest_main GTest::gmock)
    kelvarin_precompile(${target} tests)
  endif()
  # A test file is mostly assertions, one long function per test, and optimising them is most of its compile time;
  # the code under test (the libraries) keeps the build's optimisation.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-O0>)
  kelvarin_warnings(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 300 RUN_SERIAL ${serial}
    ENVIRONMENT "KELVARIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# kelvarin_benchmark(<name> SOURCES <file>... LIBS <target>...)
function(kelvarin_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE "KELVARIN_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\"")
  kelvarin_warnings(${name})
endfunction()

# Precompiled headers (GCC builds with KELVARIN_PCH): the heavy third-party headers that nearly every file of a kind
# includes. The first target of a kind compiles them once; every other target of that kind reuses its precompiled
# header, so a build compiles each kind once. GCC takes a precompiled header only from a compile with the same
# options and definitions that matter to it (CMake adds -Winvalid-pch, so with -Werror a mismatch fails the build
# instead of going slow). The libraries below the interface have none: most of their files are small, and loading a
# precompiled header costs more than parsing what they include.
set(KELVARIN_PCH_STD <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
    <string_view> <utility> <vector> <fmt/format.h>)
set(KELVARIN_PCH_QT <QObject> <QString> <QVariant> <QPointer> <QAbstractListModel> <QColor> <QImage> <QGuiApplication>
    <QQmlEngine> <QtQml/qqmlregistration.h> <QQuickItem> <QQuickPaintedItem> <QQuickWindow>)
set(KELVARIN_PCH_HEADERS_tests ${KELVARIN_PCH_STD} <gtest/gtest.h>)
set(KELVARIN_PCH_HEADERS_ui ${KELVARIN_PCH_STD} ${KELVARIN_PCH_QT})
set(KELVARIN_PCH_HEADERS_uitests ${KELVARIN_PCH_STD} ${KELVARIN_PCH_QT} <QTest> <gtest/gtest.h>)

# kelvarin_precompile(<target> <kind>): kind is tests, ui or uitests.
function(kelvarin_precompile target kind)
  if(NOT KELVARIN_PCH)
    return()
  endif()
  get_property(donor GLOBAL PROPERTY "KELVARIN_PCH_DONOR_${kind}")
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    set_property(GLOBAL PROPERTY "KELVARIN_PCH_DONOR_${kind}" ${target})
    target_precompile_headers(${target} PRIVATE ${KELVARIN_PCH_HEADERS_${kind}})
  endif()
endfunction()
