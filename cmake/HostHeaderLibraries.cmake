# The header-only libraries of the build machine (Debian's nlohmann-json3-dev and
# libcli11-dev) for a cross-build. Only their own folders are put on the include path: the
# machine's /usr/include also holds its C library's headers, which must never meet the
# target's.
set(host_headers ${CMAKE_BINARY_DIR}/host_headers)
foreach(folder nlohmann CLI)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "Missing /usr/include/${folder}: run scripts/setup.sh")
  endif()
  file(MAKE_DIRECTORY ${host_headers})
  file(CREATE_LINK /usr/include/${folder} ${host_headers}/${folder} SYMBOLIC)
endforeach()
foreach(target nlohmann_json::nlohmann_json CLI11::CLI11)
  if(NOT TARGET ${target})
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
  endif()
endforeach()
