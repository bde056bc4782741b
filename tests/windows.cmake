# The tests that make sense on Windows, built with GoogleTest from Debian's sources
# (googletest) and run under Wine by scripts/test_windows.sh, which gives them a Wine prefix
# of their own and no proxy.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# The scriptable HTTP server and temporary folders.
add_library(testsupport STATIC support/temp_folder.cpp support/http_server.cpp support/sockets_win.cpp
  support/system_locale.cpp support/system_locale_win.cpp)
target_include_directories(testsupport PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(testsupport PUBLIC platform gtest ws2_32)

function(updater_add_test NAME)
  add_executable(${NAME} ${ARGN})
  target_link_libraries(${NAME} PRIVATE webupdate platform testsupport gtest gtest_main)
endfunction()

add_subdirectory(rules)
# The engine against a real server on 127.0.0.1: the outcomes of a check, on WinINet.
updater_add_test(engine_tests engine/engine_fixture.cpp engine/check_sequence_test.cpp engine/transfer_test.cpp
  engine/download_test.cpp)
# The signature test on the files the Linux test uses (TRUST_FIXTURES); the page tests after
# the file tests, which want the built-in anchors first.
updater_add_test(trust_tests trust/trust_win_test.cpp trust/fixture_set_win.cpp trust/page_signature_test.cpp)
updater_add_test(trust_builtin_anchors_tests trust/builtin_anchors_test.cpp)
# The installer that webupdate.exe check starts in the launch test.
add_executable(record_start launch_win/record_start_main.cpp)
# The library planted beside the programs under the names of system libraries (planting/).
add_library(recording_library SHARED planting/recording_library.c)
set_target_properties(recording_library PROPERTIES PREFIX "")
target_link_options(recording_library PRIVATE -static)
# The HTTP client on WinINet against a real server on 127.0.0.1: the tests of the POSIX
# client (scripts/test_windows.sh leaves out those where WinINet has its own ways), the
# receive floor with a short window through the Windows client's own setting.
updater_add_test(inet_tests inet/fetch.cpp inet/request_tests.cpp inet/redirect_tests.cpp
  inet/response_tests.cpp inet/hostile_server_tests.cpp inet/receive_floor_tests.cpp inet/floor_transfer_wininet.cpp
  inet/host_name_tests.cpp)
# The web-browser control in a window; needs a display (scripts/test_windows.sh gives one).
updater_add_test(browser_host_tests ui/browser_host_test.cpp)
# The window backend with real windows under Wine; its screenshots land in Testing/artifacts.
include(${PROJECT_SOURCE_DIR}/cmake/WindowsManifest.cmake)
updater_add_test(win32_tests ui/win32_test.cpp)
target_link_libraries(win32_tests PRIVATE updater_window)
target_compile_definitions(win32_tests PRIVATE UI_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/Testing/artifacts")
updater_add_manifest(win32_tests)
# updater.exe for a site on 127.0.0.1, end to end (tests/e2e/updater_e2e_win.sh).
add_subdirectory(e2e)
# updater.exe's own resources, read the way Windows reads them.
updater_add_test(program_resources_tests app/program_resources_test.cpp)
target_compile_definitions(program_resources_tests PRIVATE UPDATER_PROGRAM=L"Z:$<TARGET_FILE:updater>")
add_dependencies(program_resources_tests updater)
