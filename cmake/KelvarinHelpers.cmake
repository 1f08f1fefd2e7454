# Small helpers shared by every CMakeLists of the project.

# Warnings for our own code. Third-party headers come from /usr/include and stay quiet.
function(kelvarin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(KELVARIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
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
  else()
    target_link_libraries(${target} PRIVATE kelvarin_testsupport ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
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
