#!/usr/bin/env bash
# Sets everything up, builds, and runs every test. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# The readers of outside input (page text, versions, signed files) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B "$build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUPDATER_SANITIZE=ON -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build-sanitize" -j "$(nproc)" --target rules_tests trust_tests
"$build-sanitize/tests/rules/rules_tests" --gtest_brief=1
"$build-sanitize/tests/trust/trust_tests" --gtest_brief=1

# Coverage-guided fuzzing of the same readers, a few seconds a target (fuzz/run.sh).
fuzz/run.sh 8

# The Windows build, its tests under Wine.
scripts/test_windows.sh

# Window tests get a private X server, also on a desktop: they press keys and take
# pictures of the screen, which must never reach the user's windows.
source scripts/private_site.sh
trap stop_background EXIT
unset DISPLAY WAYLAND_DISPLAY
start_display

ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
