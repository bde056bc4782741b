#!/usr/bin/env bash
# Cross-builds the Windows programs and tests with mingw-w64 and runs the tests under Wine.
# Usage: scripts/test_windows.sh [build folder, default build-win]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-win}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target webupdate_cli rules_tests engine_tests trust_tests record_start inet_tests \
  browser_host_tests

# Wine gets a prefix of its own inside the build folder, says nothing of itself, installs
# no browser or .NET engine, sees no display and no proxy; every call is bounded, since a
# program that waits for a window nobody sees would wait for ever.
export WINEPREFIX="$PWD/$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy no_proxy NO_PROXY
wine=/usr/lib/wine/wine64
stop_wine() { timeout 30 /usr/lib/wine/wineserver64 -k 2>/dev/null || true; }
trap stop_wine EXIT
run() { timeout 300 "$wine" "$@"; }

[ -f "$WINEPREFIX/system.reg" ] || timeout 300 "$wine" wineboot --init >/dev/null 2>&1

run "$build/tests/rules/rules_tests.exe" --gtest_brief=1
# The HTTP client on WinINet against the test server on 127.0.0.1, less what WinINet does
# its own way: the order of its request headers, Content-Length values and transfer codings
# it reads itself.
run "$build/tests/inet_tests.exe" --gtest_brief=1 \
  --gtest_filter=-Request.IsAnHttp10GetWithAgentAndAcceptOnly:HostileServer.BodyEndsWhereTheEnginesIntegerRuleReadsTheLength:HostileServer.OnlyTheChunkedTransferCodingIsUndone
# The engine on WinINet against the test server on 127.0.0.1, in the same process.
run "$build/tests/engine_tests.exe" --gtest_brief=1
# The signature test on the signed and damaged files that the Linux one reads.
fixtures="$PWD/$build/trust-fixtures"
rm -rf "$fixtures"
python3 tests/trust/make_fixtures.py "$fixtures" >/dev/null
TRUST_FIXTURES="Z:$fixtures" run "$build/tests/trust_tests.exe" --gtest_brief=1
# webupdate.exe check starting what it downloaded, or refusing to.
tests/launch_win/launch_test.sh "$build" "$fixtures"
rm -rf "$fixtures"
# The web-browser control needs a display: a private X server for this program alone,
# with a Wine server that starts on it and ends before it.
(
  source scripts/private_site.sh
  trap 'stop_wine; stop_background' EXIT
  stop_wine
  start_display
  run "$build/tests/browser_host_tests.exe" --gtest_brief=1
)
