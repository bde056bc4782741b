#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with mingw-w64 and runs the tests under Wine.
# Usage: scripts/test_windows.sh [build folder, default build-win]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-win}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUpdateTrustMachineRoots=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target webupdate_cli rules_tests engine_tests trust_tests trust_builtin_anchors_tests record_start recording_library inet_tests \
  browser_host_tests win32_tests \
  updater updater_e2e updater_e2e_locked start_detached program_resources_tests window_start_win32 window_start_watch

# Wine gets a prefix of its own inside the build folder (scripts/wine_env.sh) and, but for
# the window tests, no display; every call is bounded, since a program that waits for a
# window nobody sees would wait for ever.
unset DISPLAY WAYLAND_DISPLAY
# shellcheck source=scripts/private_site.sh
source scripts/private_site.sh
# shellcheck source=scripts/wine_env.sh
source scripts/wine_env.sh
trap 'stop_wine; stop_background' EXIT
use_wine "$PWD/$build/wine-prefix"
run() { timeout 300 "$wine" "$@"; }
# under_locale LOCALE NAME=VALUE... PROGRAM...: runs a Wine program with LOCALE as the
# system's locale, which Wine reads from the environment when a process starts; the locale
# is built into the build folder from the system's locale sources, nothing is installed.
under_locale() {
  local locale=$1
  shift
  [ -d "$build/locale/$locale" ] || localedef -i "${locale%%.*}" -f UTF-8 "$build/locale/$locale" 2>/dev/null || true
  env LOCPATH="$PWD/$build/locale" LANG="$locale" LC_ALL="$locale" "$@"
}

# The window tests' desktop: an X server of their own without a window manager, at 96
# pixels per inch (a run below sets 120).
start_display
ui_display=$DISPLAY
unset DISPLAY
run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null

run "$build/tests/rules/rules_tests.exe" --gtest_brief=1
# The HTTP client on WinINet against the test server on 127.0.0.1, less what WinINet does
# its own way: where a body ends by a malformed Content-Length; the Content-Length value
# without the blanks around it; a connection closed without a response read as an empty one;
# a connection the server keeps open after the body, over which Wine's WinINet waits about
# a minute.
run "$build/tests/inet_tests.exe" --gtest_brief=1 \
  --gtest_filter=-HostileServer.BodyEndsWhereTheEnginesIntegerRuleReadsTheLength:ContentLength.IsTheRawValueOfTheHeader:Body.NoResponseFailsEverything:Body.LengthEndsTheBodyOnAConnectionKeptOpen
# The engine on WinINet against the test server on 127.0.0.1, in the same process; then the
# page's bytes read as characters of the ANSI code page of each system locale.
mkdir -p "$build/locale"
run "$build/tests/engine_tests.exe" --gtest_brief=1
for locale in de_DE.UTF-8 ru_RU.UTF-8 pl_PL.UTF-8; do
  under_locale "$locale" UPDATER_TEST_SYSTEM_LOCALE="$locale" \
    timeout 300 "$wine" "$build/tests/engine_tests.exe" --gtest_brief=1 --gtest_filter='*AnsiCodePage'
done
# The signature test on the signed and damaged files that the Linux one reads.
fixtures="$PWD/$build/trust-fixtures"
rm -rf "$fixtures"
python3 tests/trust/make_fixtures.py "$fixtures" >/dev/null
TRUST_FIXTURES="Z:$fixtures" run "$build/tests/trust_tests.exe" --gtest_brief=1
TRUST_FIXTURES="Z:$fixtures" run "$build/tests/trust_builtin_anchors_tests.exe" --gtest_brief=1
# webupdate.exe verify names the time a timestamp vouches for (make_fixtures.py's STAMPED_IN_2020).
run "$build/cli/webupdate.exe" verify --trust-store "Z:$fixtures/anchors.pem" "Z:$fixtures/pe/timestamped.exe" |
  grep -q '"signedAt":"2020-06-01T12:34:56Z"' || { echo "webupdate.exe verify: no signing time"; exit 1; }
# webupdate.exe check starting what it downloaded, or refusing to.
tests/launch_win/launch_test.sh "$build" "$fixtures"
# Two checks against a site that sets cookies: none sent back, nothing written into drive_c.
tests/launch_win/private_stores_test.sh "$build" "$fixtures"
rm -rf "$fixtures"
# The window backend with real windows, screenshots in Testing/artifacts; then the update
# window's texts and error box with Russian as the system's language (Wine takes it from the
# locale, built here from the system's locale sources), and its layout at 120 pixels per inch.
mkdir -p "$build/Testing/artifacts"
DISPLAY=$ui_display run "$build/tests/win32_tests.exe" --gtest_brief=1
DISPLAY=$ui_display run "$build/tests/browser_host_tests.exe" --gtest_brief=1
# updater.exe's resources as Windows reads them; then updater.exe end to end, on a display
# and in a network of its own.
run "$build/tests/program_resources_tests.exe" --gtest_brief=1
tests/e2e/updater_e2e_win.sh "$build" "$build/Testing/artifacts"
under_locale ru_RU.UTF-8 DISPLAY="$ui_display" UPDATER_TEST_LANGUAGE=1 \
  timeout 300 "$wine" "$build/tests/win32_tests.exe" --gtest_brief=1 --gtest_filter='*UpdateWindowShowsAsDesigned:*ErrorBox*'
run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
DISPLAY=$ui_display run "$build/tests/win32_tests.exe" --gtest_brief=1 --gtest_filter='*UpdateWindowShowsAsDesigned'
