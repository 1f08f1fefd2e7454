# Generates a C++ source that holds the interface catalogs as string literals, so they ship inside the
# program. Run in script mode:  cmake -DINPUT_DIR=<resources/i18n> -DOUTPUT=<file.cpp> -P EmbedCatalogs.cmake
# The order is the catalog table's: az, de, fr, ja, kk, ru, tr, uk, zh-CN, zh-TW.

set(codes az de fr ja kk ru tr uk zh-CN zh-TW)
string(REPEAT "[0-9a-f]" 64 line_of_hex)  # 32 bytes per source line

set(body "")
set(entries "")
set(i 0)
foreach(code IN LISTS codes)
  set(file "${INPUT_DIR}/${code}.json")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "missing interface catalog ${file}")
  endif()
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "(${line_of_hex})" "\\1\"\n    \"" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" hex "${hex}")
  string(APPEND body "// ${code}.json\nconstexpr char kCatalog${i}[] =\n    \"${hex}\";\n\n")
  string(APPEND entries "    std::string_view(kCatalog${i}, sizeof kCatalog${i} - 1),\n")
  math(EXPR i "${i} + 1")
endforeach()

set(text "// Generated from resources/i18n by cmake/EmbedCatalogs.cmake. Do not edit.\n\
#include <string_view>\n\nnamespace kelvarin::i18n_detail {\n\nnamespace {\n\n${body}}  // namespace\n\n\
extern const std::string_view kEmbeddedCatalogs[10];\n\
const std::string_view kEmbeddedCatalogs[10] = {\n${entries}};\n\n}  // namespace kelvarin::i18n_detail\n")

# Rewrite only on change, so an unchanged catalog set does not rebuild the library.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
