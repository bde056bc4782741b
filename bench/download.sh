#!/usr/bin/env bash
# Download throughput and memory of the update engine against curl: nginx on 127.0.0.1
# serves a 256 MiB and a 64 MiB file with their information pages; for each size, curl
# fetches the file into a file, then `webupdate check --no-run` (the engine: information
# page, then the file in 1025-byte reads) fetches it into the same folder. Best of three
# runs each, page cache warm; the engine's peak resident memory comes from /usr/bin/time.
# Goal: throughput ratio (engine / curl) at least 0.8, peak memory the same for both sizes.
# Usage: bench/download.sh [BUILD_DIR]   (default build-release, configured as Release)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
runs=3
sizes_mib=(256 64)

for tool in nginx curl /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

[ -f "$build/build.ninja" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON >/dev/null
cmake --build "$build" --target webupdate_cli >/dev/null
engine="$build/cli/webupdate"

source bench/nginx_site.sh
work=$(mktemp -d)
cleanup() { stop_nginx; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/www" "$work/out"

for mib in "${sizes_mib[@]}"; do
  head -c "$(( mib * 1048576 ))" /dev/urandom >"$work/www/big$mib.bin"
  write_info_page "$work/www/info$mib.html" "/big$mib.bin" "big$mib.bin"
done

# A free port: the kernel picks one, and it is handed straight to nginx.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start_nginx "$work" "$work/www" "$port"

now_ns() { date +%s%N; }

printf '%8s %12s %12s %7s %16s\n' MiB curl_MB/s engine_MB/s ratio engine_peak_KiB
for mib in "${sizes_mib[@]}"; do
  bytes=$(( mib * 1048576 ))
  cat "$work/www/big$mib.bin" >/dev/null
  best_curl=0 best_engine=0 peak=0
  for _ in $(seq "$runs"); do
    rm -f "$work/out/big$mib.bin"
    start=$(now_ns)
    curl -s -o "$work/out/big$mib.bin" "http://127.0.0.1:$port/big$mib.bin"
    took=$(( $(now_ns) - start ))
    best_curl=$(best_ns "$best_curl" "$took")

    rm -f "$work/out/big$mib.bin"
    start=$(now_ns)
    /usr/bin/time -v -o "$work/time.txt" "$engine" check --no-run --overwrite --target-folder "$work/out/" \
      --local-version 0.0 --port "$port" "http://127.0.0.1/info$mib.html" >"$work/engine.log" ||
      { echo "the engine failed:" >&2; cat "$work/engine.log" >&2; exit 1; }
    took=$(( $(now_ns) - start ))
    cmp -s "$work/www/big$mib.bin" "$work/out/big$mib.bin" || { echo "the engine's file differs" >&2; exit 1; }
    best_engine=$(best_ns "$best_engine" "$took")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  curl_rate=$(mb_per_s "$bytes" "$best_curl")
  engine_rate=$(mb_per_s "$bytes" "$best_engine")
  ratio=$(echo "$best_curl $best_engine" | awk '{ printf "%.2f", $1 / $2 }')
  printf '%8s %12s %12s %7s %16s\n' "$mib" "$curl_rate" "$engine_rate" "$ratio" "$peak"
done
