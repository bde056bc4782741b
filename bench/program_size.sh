#!/usr/bin/env bash
# Sizes of what a publisher ships for Windows: builds updater.exe and webupdate.exe as the
# README's Windows command does (Release, mingw-w64, default site host, no trust store file:
# a publisher's PEM adds its own bytes) in a build folder of its own and reports the size of
# each file and of it stripped, which must be the same: a Release build carries no symbols.
# Goal: updater.exe at most 1 MB (1,000,000 bytes).
# Usage: bench/program_size.sh [BUILD_DIR]   (default build-win-size)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-win-size}
goal=1000000

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUpdateTrustMachineRoots=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j "$(nproc)" --target updater webupdate_cli >/dev/null

stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
printf '%-14s %12s %12s\n' program bytes stripped
for program in app/updater.exe cli/webupdate.exe; do
  x86_64-w64-mingw32-strip -o "$stripped" "$build/$program"
  printf '%-14s %12s %12s\n' "${program#*/}" "$(stat -c %s "$build/$program")" "$(stat -c %s "$stripped")"
done
size=$(stat -c %s "$build/app/updater.exe")
if [ "$size" -le "$goal" ]; then
  echo "goal met: updater.exe $size bytes, at most $goal"
else
  echo "goal missed: updater.exe $size bytes, more than $goal"
fi
