# The tests that make sense on Windows, built with GoogleTest from Debian's sources
# (googletest) and run under Wine by scripts/test_windows.sh, which gives them a Wine prefix
# of their own and no proxy.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

function(updater_add_test NAME)
  add_executable(${NAME} ${ARGN})
  target_link_libraries(${NAME} PRIVATE webupdate platform gtest gtest_main)
endfunction()

add_subdirectory(rules)
