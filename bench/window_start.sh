#!/usr/bin/env bash
# Start-up of a window: time from exec until the window's first frame, and peak resident
# memory by then. The programs are built with the project (bench/CMakeLists.txt) and take
# turns, run after run, so that a slower spell of the machine falls on all of them alike;
# median of 21 runs each, in an X server of the script's own.
#
# Linux: an empty GTK 3 window (with GTK's default OpenGL set-up, and with GDK_GL=disable),
# the update window's widgets in plain GTK without GL, the same window through the framework
# (the GTK backend keeps GL off itself), and the program updater. Each runs with the same
# preloaded probe, which reports the first frame drawn and ends the program.
# Goals: the framework's window within 10 ms and 2 MiB of the same widgets in plain GTK, and
# updater within 1.05x their time and memory; its ratio to the empty window is shown too.
#
# --windows: updater.exe against the same window in bare Win32, under Wine (a prefix of the
# build folder's own), each started by a watcher that waits until the program first waits
# for input (its window shown and painted) and reads its peak working set.
#
# Usage: bench/window_start.sh [BUILD_DIR]              (default build-release, Release)
#        bench/window_start.sh --windows [BUILD_DIR]    (default build-win-release)
set -euo pipefail
cd "$(dirname "$0")/.."

windows=
if [ "${1:-}" = --windows ]; then
  windows=1
  shift
fi
runs=21
for tool in python3 xprop Xvfb; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done

if [ -n "$windows" ]; then
  build=${1:-build-win-release}
  [ -f "$build/build.ninja" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$build" --target updater window_start_win32 window_start_watch >/dev/null
else
  build=${1:-build-release}
  [ -f "$build/build.ninja" ] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF -DUpdateTrustMachineRoots=ON >/dev/null
  cmake --build "$build" --target updater window_start_gtk window_start_framework first_frame_probe >/dev/null
fi

# The display is the script's own even on a desktop: a desktop's compositor would time its
# own drawing. It does not reset when a client leaves, as a desktop's does not; otherwise
# every run would wait for the reset after the previous one.
# shellcheck source=scripts/private_site.sh
source scripts/private_site.sh
unset DISPLAY WAYLAND_DISPLAY GDK_GL
work=$(mktemp -d)
cleanup() {
  [ -z "$windows" ] || stop_wine
  stop_background
  rm -rf "$work"
}
trap cleanup EXIT
# start_display also turns off the accessibility bridge (NO_AT_BRIDGE): with no session bus
# here, it would start looking for one in every program, which a desktop's programs never do.
start_display

if [ -n "$windows" ]; then
  # shellcheck source=scripts/wine_env.sh
  source scripts/wine_env.sh
  # The display's driver is the one Wine's desktop starts with: the display comes first.
  use_wine "$PWD/$build/wine-prefix"
  watch() { timeout 120 "$wine" "$build/bench/window_start_watch.exe" "Z:$(realpath "$1")"; }
  programs=(
    "bare Win32 window|watch $build/bench/window_start_win32.exe"
    "updater.exe|watch $build/app/updater.exe"
  )
else
  bench=$build/bench
  # run [NAME=VALUE]... PROGRAM...: the program under the probe, launched now.
  run() { env LAUNCHED_NS="$(date +%s%N)" LD_PRELOAD="$PWD/$bench/first_frame_probe.so" "$@"; }
  # GDK keeps the visuals its OpenGL probe chose on the root window for later programs. The
  # "GL default" runs pay that probe as a session's first GTK program does, and leave the
  # root window as they found it for the others.
  forget_gl_visuals() { xprop -root -remove GDK_VISUALS 2>/dev/null || true; }
  first_gtk_program() { forget_gl_visuals; run "$@"; forget_gl_visuals; }
  programs=(
    "empty GTK window, GL default|first_gtk_program $bench/window_start_gtk empty"
    "empty GTK window, GL disabled|run GDK_GL=disable $bench/window_start_gtk empty"
    "plain GTK widgets, GL disabled|run GDK_GL=disable $bench/window_start_gtk widgets"
    "framework update window|run $bench/window_start_framework"
    "updater|run $build/app/updater"
  )
fi

# Each line of a program's samples: milliseconds, KiB.
for _ in $(seq "$runs"); do
  for index in "${!programs[@]}"; do
    command=${programs[$index]#*|}
    $command >>"$work/samples.$index"
  done
done

for index in "${!programs[@]}"; do echo "${programs[$index]%%|*}"; done >"$work/labels"
python3 - "$work" "${windows:-linux}" <<'PY'
import statistics, sys
work, system = sys.argv[1], sys.argv[2]
labels = open(f"{work}/labels").read().splitlines()
medians = []
for index, label in enumerate(labels):
    rows = [tuple(map(float, line.split())) for line in open(f"{work}/samples.{index}") if line.strip()]
    ms, mib = statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows) / 1024
    medians.append((ms, mib))
    print(f"{label:<32} {ms:7.1f} ms to first frame   {mib:6.1f} MiB peak")
ms, mib = medians[-1]
if system == "linux":
    ratios = (("updater / plain GTK widgets", medians[2], " (goal 1.05)"),
              ("updater / empty window, GL off", medians[1], ""))
else:
    ratios = (("updater.exe / bare Win32 window", medians[0], ""),)
for label, (base_ms, base_mib), goal in ratios:
    print(f"{label:<32} {ms / base_ms:7.2f} x time            {mib / base_mib:6.2f} x memory{goal}")
PY
