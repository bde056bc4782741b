# The host of the product's web site, fixed when a program is built.
if(NOT UpdateSiteHost MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "UpdateSiteHost must be a host name or address, not '${UpdateSiteHost}'")
endif()

# TARGET looks for its update on HOST: it gets a generated definition of UpdateSiteHost and
# the information address made from it (app/site_address.h).
function(updater_site_host TARGET HOST)
  string(MAKE_C_IDENTIFIER "${TARGET}" id)
  set(SITE_HOST "${HOST}")
  configure_file(${PROJECT_SOURCE_DIR}/app/site_host.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${id}_site_host.cpp @ONLY)
  target_sources(${TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${id}_site_host.cpp)
  target_link_libraries(${TARGET} PRIVATE updater_site_address)
endfunction()
