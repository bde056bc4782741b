#!/usr/bin/env bash
# Sets everything up, builds, and runs every test. Usage: scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# The readers of outside input (page text, versions, signed files) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B "$build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DUPDATER_SANITIZE=ON >/dev/null
cmake --build "$build-sanitize" --target rules_tests trust_tests
"$build-sanitize/tests/rules/rules_tests" --gtest_brief=1
"$build-sanitize/tests/trust/trust_tests" --gtest_brief=1

# Coverage-guided fuzzing of the same readers, a few seconds a target (fuzz/run.sh).
fuzz/run.sh 8

# Window tests need a display; without one, a private X server serves them.
source scripts/private_site.sh
trap stop_background EXIT
start_display

ctest --test-dir "$build" --output-on-failure -j2
