#!/usr/bin/env bash
# The main job, end to end: builds updater for a demo site on this machine, serves the site on
# 127.0.0.1 port 80 in a private network, runs updater in a real window and shows what
# happened: a picture of the window while the bar moves, what the site offered against the
# stub's local version, the signature's verdict as the stub saw it, and the installer's own
# record. Output lands in out/demo/.
# Usage: scripts/demo.sh [--windows] [--refused]. With --windows, updater.exe (built with
# mingw-w64) does the same job under Wine, with a Windows installer signed with osslsigncode.
# With --refused, one byte of the signed installer is changed on the site: the demo shows the
# box the user then sees (a picture of it), that nothing ran, and the stub's exit status.
set -euo pipefail
cd "$(dirname "$0")/.."
windows='' refused=''
for option in "$@"; do
  case $option in
    --windows) windows=1 ;;
    --refused) refused=1 ;;
    *) echo "usage: scripts/demo.sh [--windows] [--refused]" >&2; exit 2 ;;
  esac
done
out=$PWD/out/demo
toolchain=()
if [ -n "$windows" ]; then
  build=build-demo-win
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake")
  source scripts/wine_env.sh
  updater=("$wine" "$build/app/updater.exe")
  webupdate=("$wine" "$build/cli/webupdate.exe")
  installer=demo-setup.exe
else
  build=build-demo
  updater=("$build/app/updater")
  webupdate=("$build/cli/webupdate")  # built with the same trust store as updater
  installer=demo-setup.sh
fi

if [ "${DEMO_INSIDE:-}" != 1 ]; then
  scripts/setup.sh
  rm -rf "$out"
  mkdir -p "$out"
  echo "== Creating a demo signing key; the demo build trusts it and nothing else"
  scripts/make_signing_key.sh "$out/keys"
  echo "== Building updater for the demo site http://127.0.0.1/${windows:+ (for Windows)}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF "${toolchain[@]}" \
    -DUpdateSiteHost=127.0.0.1 -DUpdateTrustStore="$out/keys/publisher.pem" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target updater webupdate_cli
  if [ -n "$windows" ]; then
    # The demo installer: a Windows program that records its command line and its folder.
    x86_64-w64-mingw32-g++-posix -O2 -static -o "$out/record_start.exe" tests/launch_win/record_start_main.cpp
    export DEMO_WINDOWS_INSTALLER=$out/record_start.exe
    # A Wine prefix of the demo's own; its server ends here, the one inside is another.
    use_wine "$PWD/$build/wine-prefix"
    stop_wine
  fi
  echo "== Laying out the demo site with a signed demo installer (4 MiB), version 2.0"
  DEMO_INSTALLER_KIB=4096 scripts/demo_site.sh "$out" "$out/keys" 2.0
  if [ -n "$refused" ]; then
    echo "== Changing one byte of the signed installer on the site, as an attacker on the way would"
    python3 -c 'import sys; p=sys.argv[1]; d=bytearray(open(p,"rb").read()); d[0x400]^=1; open(p,"wb").write(d)' \
      "$out/site/download/$installer"
  fi
  # Port 80 on a loopback of its own, for root and ordinary users alike.
  DEMO_INSIDE=1 exec unshare --net --map-root-user "$0" "$@"
fi

source scripts/private_site.sh
if [ -n "$windows" ]; then trap 'stop_wine; stop_background' EXIT; else trap stop_background EXIT; fi
# 1 MiB a second: the download takes about four seconds, long enough to watch the bar.
start_site "$out/site" "$out/site.log" 1m
start_display
export TMPDIR=$out/tmp
mkdir -p "$TMPDIR"
# Where the program puts its download: a new folder of the run's own inside the private
# temporary folder, on Windows the user's.
downloads=$TMPDIR
[ -z "$windows" ] || downloads=$WINEPREFIX/drive_c/users
page=127.0.0.1/download/version.html
installer_size=$(stat -c %s "$out/site/download/$installer")

echo "== Starting updater; it reads the site three seconds after its window appears"
"${updater[@]}" &
updater_pid=$!
wait_for_window "Update software" 30 || echo "no window appeared"
# The picture is taken once a third of the installer has arrived.
for _ in $(seq 400); do
  [ -n "$(find "$downloads" -name "$installer" -size +$((installer_size / 3))c)" ] && break
  sleep 0.05
done
import -window root "$out/window.png" || true
# A refused installer: the box that says so, pictured, then its OK pressed.
[ -z "$refused" ] || press_ok_on_box "Update software" "$out/refused.png" 60 || echo "no box appeared"
status=0
wait_for_exit "$updater_pid" 60 || status=$?
downloaded=$(find "$downloads" -name "$installer" | head -n 1)
sleep 0.5  # the installer runs on after updater has ended

echo
echo "== What happened"
echo "updater exit status: $status"
echo "the window while the bar moves: $out/window.png"
[ -z "$refused" ] || echo "the box the user saw at the end: $out/refused.png"
echo "requests the site answered (request, status, bytes sent):"
sed 's/^/  /' "$out/site.log"
echo "what the site offers against the stub's local version (0.0, compared as text):"
"${webupdate[@]}" page "$page" | sed 's/^/  page: /'
# The engine's own decision, with updater's settings; declined, so nothing more is fetched.
decision=$("${webupdate[@]}" check --decline --local-version 0.0 --version-format string "$page" || true)
sed -n 's/.*"OnUpdateAvailable","ActualVersion":"\([^"]*\)","NewVersion":"\([^"]*\)".*/  offered \2 against the local \1: newer, so updater took it/p' <<<"$decision"
grep -q OnNoUpdateFound <<<"$decision" && echo "  not newer than the local version: updater says so in a box and ends (exit status 4)"
if [ -n "$downloaded" ]; then
  echo "downloaded: $downloaded ($(stat -c %s "$downloaded") of $installer_size bytes)"
else
  # A refused installer is removed once refused; the site's copy is the same file.
  downloaded=$out/site/download/$installer
  echo "downloaded, refused and removed again; the site's copy: $downloaded"
fi
echo "its signature, checked against the certificates built into updater:"
[ -z "$windows" ] || downloaded="Z:${downloaded//\//\\}"
echo "  $("${webupdate[@]}" verify "$downloaded")"
echo "the installer's own record ($out/installer.log):"
if [ ! -s "$out/installer.log" ]; then
  echo "  (the installer did not run)"
elif [ -n "$windows" ]; then
  record=$(iconv -f UTF-16LE -t UTF-8 "$out/installer.log")
  echo "  started as: $(sed -n 2p <<<"$record")"
  echo "  working folder: $(sed -n 1p <<<"$record")"
else
  cat "$out/installer.log"
fi
if [ -n "$refused" ]; then
  # Refused by the signature test: exit status 6, and nothing ran.
  [ "$status" -eq 6 ] && [ ! -s "$out/installer.log" ]
else
  [ "$status" -eq 0 ] && [ -s "$out/installer.log" ]
fi
