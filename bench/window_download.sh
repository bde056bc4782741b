#!/usr/bin/env bash
# Download throughput of the program updater with its window (the bar following every
# chunk) against curl and the headless engine: in a private network (unshare --net
# --map-root-user, so that the program's built-in site, localhost port 80, is ours) nginx
# serves a 256 MiB file and its information page at /download/version.html; `curl -s -o
# FILE`, `webupdate check --no-run` and `updater` under Xvfb take turns fetching it, best of
# three, page cache warm. Each is timed by nginx's log (how long it took to send the file),
# so that the program's 3 s wait and its start-up do not count. The file is not signed:
# updater refuses to start it and says so in a box, whose OK (pressed by the benchmark once
# the file has been compared) removes the file and ends the program with status 6.
# With --windows the programs are the Windows build (mingw-w64, WinINet), run under Wine in
# a prefix of the benchmark's own inside the build folder; curl stays the Linux one.
# Goal: updater and webupdate each at least 0.5x the throughput of curl.
# Usage: bench/window_download.sh [--windows] [BUILD_DIR]   (default build-release, or
# build-win-release with --windows; each configured as Release with the default site host,
# localhost)
set -euo pipefail
cd "$(dirname "$0")/.."

windows=
if [ "${1:-}" = --windows ]; then windows=1; shift; fi
runs=3
mib=256

source scripts/wine_env.sh
if [ -n "$windows" ]; then
  build=${1:-build-win-release}
  exe=.exe
  configure=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake")
  # Every Wine call is bounded: a program that waits for a window nobody closes never ends.
  run() { timeout 300 "$wine" "$@"; }
  # A folder as the Windows programs name it.
  native_path() { echo "Z:${1//\//\\}"; }
else
  build=${1:-build-release}
  exe=
  configure=()
  run() { timeout 300 "$@"; }
  native_path() { echo "$1"; }
fi

if [ "${BENCH_INSIDE:-}" != 1 ]; then
  for tool in nginx curl python3 Xvfb xdotool unshare ip ${windows:+$wine}; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
  done
  [ -f "$build/build.ninja" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON "${configure[@]}" >/dev/null
  grep -q '^UpdateSiteHost:STRING=localhost$' "$build/CMakeCache.txt" ||
    { echo "$build must be configured with UpdateSiteHost=localhost" >&2; exit 1; }
  cmake --build "$build" --target updater webupdate_cli >/dev/null
  # A Wine prefix of the benchmark's own; the network namespace gets a Wine server of its
  # own: one of the prefix's left outside would serve the programs inside with the
  # outside's network.
  if [ -n "$windows" ]; then
    use_wine "$PWD/$build/bench-wine-prefix"
    stop_wine
  fi
  export BENCH_INSIDE=1
  exec env -u DISPLAY -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u ALL_PROXY -u all_proxy \
    unshare --net --map-root-user "$0" ${windows:+--windows} "$build"
fi

source bench/nginx_site.sh
source scripts/private_site.sh
work=$(mktemp -d)
cleanup() {
  [ -z "$windows" ] || stop_wine
  stop_nginx
  stop_background
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/www/download" "$work/out" "$work/tmp"
ip link set lo up
head -c "$(( mib * 1048576 ))" /dev/urandom >"$work/www/big.bin"
write_info_page "$work/www/download/version.html" /big.bin big.bin
start_nginx "$work" "$work/www" 80
start_display
cat "$work/www/big.bin" >/dev/null

# Where updater leaves what it downloaded: the user's temporary folder, under Wine the Wine
# user's inside the prefix.
downloads=$work/tmp
export TMPDIR=$work/tmp
if [ -n "$windows" ]; then
  downloads=$WINEPREFIX/drive_c/users
  find "$downloads" -name big.bin -delete
fi

# The time nginx took to send the file the last time it was asked for, in nanoseconds.
last_send_ns() { awk '$1 == "/big.bin" { t = $2 } END { printf "%.0f", t * 1e9 }' "$nginx_log"; }
same_as_served() { cmp -s "$work/www/big.bin" "$1" || { echo "$2: the file differs" >&2; exit 1; }; }
fetched() {
  same_as_served "$@"
  rm -f "$1"
}
# How many times nginx has sent the file; read by the shell alone, so that watching the log
# while a program downloads takes nothing from it.
sends_logged() {
  local count=0 line
  while read -r line; do [[ $line != "/big.bin "* ]] || count=$((count + 1)); done <"$nginx_log"
  echo "$count"
}
# updater, once its download has ended: the box that refuses the unsigned file comes while
# the file is still there; its OK removes the file and ends the program.
run_updater() {
  local sends updater form box status=0 deadline=$((SECONDS + 300))
  sends=$(sends_logged)
  run "$build/app/updater$exe" &
  updater=$!
  wait_for_window "Update software" 60 || { echo "updater showed no window" >&2; exit 1; }
  form=$(xdotool search --onlyvisible --name '^Update software$')
  while [ "$(sends_logged)" -eq "$sends" ]; do
    kill -0 "$updater" 2>/dev/null && [ $SECONDS -lt $deadline ] || { echo "updater did not download" >&2; exit 1; }
    sleep 0.2
  done
  until [ -n "${box:-}" ]; do
    [ $SECONDS -lt $deadline ] || { echo "updater showed no box" >&2; exit 1; }
    sleep 0.1
    box=$(xdotool search --onlyvisible --name '^Update software$' | grep -vxF "$form" | head -n 1 || true)
  done
  same_as_served "$(find "$downloads" -name big.bin)" updater
  xdotool windowfocus --sync "$box" key --clearmodifiers Return
  wait_for_exit "$updater" 60 || status=$?
  [ "$status" -eq 6 ] || { echo "updater ended with status $status, not 6 (installer refused)" >&2; exit 1; }
  [ -z "$(find "$downloads" -name big.bin)" ] || { echo "updater left the refused file" >&2; exit 1; }
}

best_curl=0 best_engine=0 best_updater=0
for _ in $(seq "$runs"); do
  curl -s -o "$work/out/big.bin" http://127.0.0.1/big.bin
  fetched "$work/out/big.bin" curl
  best_curl=$(best_ns "$best_curl" "$(last_send_ns)")

  run "$build/cli/webupdate$exe" check --no-run --overwrite --target-folder "$(native_path "$work/out/")" \
    --local-version 0.0 http://localhost/download/version.html >"$work/engine.log" ||
    { echo "webupdate failed:" >&2; cat "$work/engine.log" >&2; exit 1; }
  fetched "$work/out/big.bin" webupdate
  best_engine=$(best_ns "$best_engine" "$(last_send_ns)")

  run_updater
  best_updater=$(best_ns "$best_updater" "$(last_send_ns)")
done

bytes=$(( mib * 1048576 ))
printf '%8s %10s %13s %12s %14s %12s\n' MiB curl_MB/s webupdate_MB/s updater_MB/s webupdate/curl updater/curl
printf '%8s %10s %13s %12s %14s %12s\n' "$mib" "$(mb_per_s "$bytes" "$best_curl")" \
  "$(mb_per_s "$bytes" "$best_engine")" "$(mb_per_s "$bytes" "$best_updater")" \
  "$(echo "$best_curl $best_engine" | awk '{ printf "%.2f", $1 / $2 }')" \
  "$(echo "$best_curl $best_updater" | awk '{ printf "%.2f", $1 / $2 }')"
