#!/usr/bin/env bash
# Signature test throughput and memory: verifies a signed PE image and a file with an appended
# signature of SIZE MiB (default 100) and, in the same run, hashes each with sha256sum. Both
# read from the page cache (each file is read once before). A second set, ten times smaller,
# shows whether peak memory grows with the file.
# Usage: bench/verify.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
size=${2:-100}
small=$(( size / 10 > 0 ? size / 10 : 1 ))
runs=3

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build" --target trust_verify_file >/dev/null
verifier="$build/tests/trust/trust_verify_file"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 tests/trust/make_fixtures.py "$work/large" --only-big --big-pe "$size" --big-script "$size"
python3 tests/trust/make_fixtures.py "$work/small" --only-big --big-pe "$small" --big-script "$small"

# Best wall time of $runs runs of a command, in nanoseconds.
best_ns() {
  local best=0 start took
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    took=$(( $(date +%s%N) - start ))
    if [ "$best" -eq 0 ] || [ "$took" -lt "$best" ]; then best=$took; fi
  done
  echo "$best"
}

seconds() { printf '%d.%03d' $(( $1 / 1000000000 )) $(( $1 / 1000000 % 1000 )); }

printf '%-18s %6s %11s %11s %7s %14s\n' file MiB sha256sum verify ratio peak_rss_KiB
for set in large small; do
  anchors="$work/$set/anchors.pem"
  for file in "$work/$set/big/signed.exe" "$work/$set/big/signed.bin"; do
    cat "$file" >/dev/null
    report=$("$verifier" --trust-store "$anchors" "$file") || { echo "not valid: $file: $report" >&2; exit 1; }
    rss=$(sed -n 's/^peak_rss_kib: //p' <<<"$report")
    mib=$(( $(stat -c %s "$file") / 1048576 ))
    hash=$(best_ns sha256sum "$file")
    verify=$(best_ns "$verifier" --trust-store "$anchors" "$file")
    ratio=$(( hash * 100 / verify ))
    printf '%-18s %6s %10ss %10ss %4d.%02d %14s\n' "$set/$(basename "$file")" "$mib" "$(seconds "$hash")" \
      "$(seconds "$verify")" $(( ratio / 100 )) $(( ratio % 100 )) "$rss"
  done
done
echo "ratio: sha256sum time / verify time, whole processes (above 1: the verifier is faster)"
