#!/usr/bin/env bash
# Builds the fuzz targets (clang, in build-fuzz/) and runs each for a while.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
#   SECONDS  time for each target (default 8)
#   TARGET   page, version, address, content_length, der, signature, compound_file (default: all)
# What a run learns stays in build-fuzz/corpus/TARGET for the next one; an input that breaks
# a target is left in build-fuzz/crashes/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-8}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(page version address content_length der signature compound_file)
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DUPDATER_FUZZ=ON -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build" --target fuzzers

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/crashes"

declare -A dictionary=([page]=page [version]=version [address]=address [content_length]=content_length
                       [der]=signed_file [signature]=signed_file [compound_file]=signed_file)
for target in "${targets[@]}"; do
  [ -n "${dictionary[$target]:-}" ] || { echo "no fuzz target $target" >&2; exit 2; }
  seeds=(fuzz/corpus/"$target")
  if [ "$target" = signature ] || [ "$target" = compound_file ]; then
    # Signed files and the anchors they chain to, made for this run: keys are never kept.
    [ -d "$scratch/fixtures" ] || python3 tests/trust/make_fixtures.py "$scratch/fixtures" >/dev/null
    export UPDATER_FUZZ_TRUST_STORE="$scratch/fixtures/anchors.pem"
    mkdir -p "$scratch/$target"
    # Every package but those of many megabytes; for the whole test, images and scripts too.
    find "$scratch/fixtures/msi" -name '*.msi' -size -1024k -exec cp {} "$scratch/$target/" \;
    [ "$target" = compound_file ] || cp "$scratch"/fixtures/pe/* "$scratch"/fixtures/scripts/* "$scratch/$target/"
    seeds+=("$scratch/$target")
  fi
  mkdir -p "$build/corpus/$target"
  echo "fuzzing $target for ${seconds}s"
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -dict="fuzz/dict/${dictionary[$target]}.dict" -artifact_prefix="$build/crashes/$target-" \
    -print_final_stats=1 "$build/corpus/$target" "${seeds[@]}" >"$scratch/$target.log" 2>&1 || {
    tail -n 40 "$scratch/$target.log" >&2
    exit 1
  }
  grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$scratch/$target.log" || true
done
