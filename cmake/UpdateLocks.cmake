# The locks a stub is built with (app/update_locks.h), checked when the build is configured.
set(updater_utc_time_pattern "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9](T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]Z)?$")
if(NOT UpdateSignedAfter STREQUAL "" AND NOT UpdateSignedAfter MATCHES "${updater_utc_time_pattern}")
  message(FATAL_ERROR "UpdateSignedAfter must be a UTC date or time, YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ, "
    "not '${UpdateSignedAfter}'")
endif()
if(NOT UpdateMinimumVersion MATCHES "^[A-Za-z0-9._+-]*$")
  message(FATAL_ERROR "UpdateMinimumVersion may hold letters, digits and . _ + - only, not '${UpdateMinimumVersion}'")
endif()
if(UpdatePageSigned AND UpdateTrustMachineRoots)
  message(FATAL_ERROR "UpdatePageSigned needs the publisher's own anchors (UpdateTrustStore): under the machine's "
    "roots any CA's customer could sign the page")
endif()

# TARGET is built with these locks: a generated definition of BuiltinUpdateLocks.
function(updater_update_locks TARGET PAGE_SIGNED SIGNED_AFTER MINIMUM_VERSION)
  string(MAKE_C_IDENTIFIER "${TARGET}" id)
  if(PAGE_SIGNED)
    set(PAGE_SIGNED true)
  else()
    set(PAGE_SIGNED false)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/app/update_locks.cpp.in ${CMAKE_CURRENT_BINARY_DIR}/${id}_update_locks.cpp @ONLY)
  target_sources(${TARGET} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${id}_update_locks.cpp)
endfunction()
