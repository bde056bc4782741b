# Builds files (pictures, icons, the program's modules) into a program as byte arrays.
#
#   updater_embed_files(<target> <namespace> [SECTION <name>] <file>...)
#
# For each file, a C++ source in the build folder holds its bytes; it is
# regenerated whenever the file changes. A generated header
# "embedded/<namespace>.h" (a "::" in the namespace becomes "_" in the file
# name) declares, inside <namespace>, one accessor per file named after the
# file name in CamelCase ("update.png" -> UpdatePng, "updater-16.png" ->
# Updater16Png) and a table of all files in the order given:
#
#   std::span<const unsigned char> UpdatePng();
#   struct TEmbeddedFile { std::string_view FName; std::span<const unsigned char> FData; };
#   std::span<const TEmbeddedFile> Files();
#
# With SECTION the bytes go into an object-file section of that name, which the linker keeps
# apart from .rodata (for bytes a program reads rarely; ELF only). Relative file names are
# taken from the current source folder. A file the build makes (the
# output of a custom command of the calling folder) may be listed as well.
#
# The same file run as a script (cmake -P) writes one file's source; the build
# does that, not people.

if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  # Script mode: INPUT, OUTPUT, HEADER, NAMESPACE, SYMBOL and SECTION (may be empty) come
  # from -D.
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  if(hex_length EQUAL 0)
    set(body "std::span<const unsigned char> ${SYMBOL}() { return {}; }")
  else()
    # Sixteen bytes a line keeps the generated source readable.
    string(REPEAT "[0-9a-f]" 32 line)
    string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    set(placement "")
    if(SECTION)
      set(placement "__attribute__((section(\"${SECTION}\"))) ")
    endif()
    string(CONCAT body "namespace {\n\n${placement}const unsigned char Bytes[] = {\n${bytes}\n};\n\n}\n\n"
                       "std::span<const unsigned char> ${SYMBOL}() { return {Bytes, sizeof Bytes}; }")
  endif()
  file(WRITE "${OUTPUT}.tmp"
       "// Generated from ${INPUT} by EmbedFile.cmake; do not edit.\n"
       "#include \"embedded/${HEADER}.h\"\n\n"
       "namespace ${NAMESPACE} {\n\n${body}\n\n}\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

include_guard(GLOBAL)

# Turns a file name into a C++ identifier: "updater-16.png" -> "Updater16Png".
function(_updater_embed_symbol file_name out_var)
  string(REGEX MATCHALL "[A-Za-z0-9]+" words "${file_name}")
  set(symbol "")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND symbol "${first}${rest}")
  endforeach()
  if(symbol STREQUAL "" OR symbol MATCHES "^[0-9]")
    set(symbol "File${symbol}")
  endif()
  set(${out_var} "${symbol}" PARENT_SCOPE)
endfunction()

function(updater_embed_files target namespace)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SECTION" "")
  if(NOT namespace MATCHES "^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_][A-Za-z0-9_]*)*$")
    message(FATAL_ERROR "updater_embed_files: \"${namespace}\" is not a C++ namespace name")
  endif()
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "updater_embed_files: no files given for ${target}")
  endif()
  string(REPLACE "::" "_" header "${namespace}")
  set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/embedded/${target}")
  set(header_path "${out_dir}/include/embedded/${header}.h")

  set(declarations "")
  set(table "")
  set(sources "")
  set(symbols "")
  foreach(file IN LISTS arg_UNPARSED_ARGUMENTS)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE input)
    get_source_file_property(generated "${input}" GENERATED)
    if(NOT generated AND (NOT EXISTS "${input}" OR IS_DIRECTORY "${input}"))
      message(FATAL_ERROR "updater_embed_files: no file ${input}")
    endif()
    cmake_path(GET input FILENAME file_name)
    _updater_embed_symbol("${file_name}" symbol)
    if(symbol IN_LIST symbols OR symbol STREQUAL "Files")
      message(FATAL_ERROR "updater_embed_files: ${input} would be named ${symbol}, which is taken")
    endif()
    list(APPEND symbols "${symbol}")

    set(source "${out_dir}/${header}_${symbol}.cpp")
    add_custom_command(
      OUTPUT "${source}"
      COMMAND "${CMAKE_COMMAND}"
              "-DINPUT=${input}" "-DOUTPUT=${source}" "-DHEADER=${header}"
              "-DNAMESPACE=${namespace}" "-DSYMBOL=${symbol}" "-DSECTION=${arg_SECTION}"
              -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      DEPENDS "${input}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
      COMMENT "Embedding ${file_name}"
      VERBATIM)
    list(APPEND sources "${source}")
    string(APPEND declarations "// ${file_name}\nstd::span<const unsigned char> ${symbol}();\n")
    string(APPEND table "    {\"${file_name}\", ${symbol}()},\n")
  endforeach()

  # The header and the table depend only on the names, so they are written at
  # configure time, and only when they change (no needless rebuilds).
  file(CONFIGURE OUTPUT "${header_path}" @ONLY CONTENT
"// Generated by EmbedFile.cmake; do not edit.
#pragma once

#include <span>
#include <string_view>

namespace ${namespace} {

${declarations}
struct TEmbeddedFile {
  std::string_view FName;
  std::span<const unsigned char> FData;
};

// Every embedded file, in the order the build lists them.
std::span<const TEmbeddedFile> Files();

}
")
  set(index "${out_dir}/${header}_Files.cpp")
  file(CONFIGURE OUTPUT "${index}" @ONLY CONTENT
"// Generated by EmbedFile.cmake; do not edit.
#include \"embedded/${header}.h\"

namespace ${namespace} {

std::span<const TEmbeddedFile> Files() {
  static const TEmbeddedFile files[] = {
${table}  };
  return files;
}

}
")

  target_sources(${target} PRIVATE ${sources} "${index}" "${header_path}")
  target_include_directories(${target} PUBLIC "${out_dir}/include")
endfunction()
