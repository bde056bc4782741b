#!/usr/bin/env bash
# The main job, end to end: builds updater for a demo site on this machine, serves the site on
# 127.0.0.1 port 80 in a private network, runs updater in a real window and shows what
# happened. Output lands in out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/out/demo

if [ "${1:-}" != --inside ]; then
  scripts/setup.sh
  rm -rf "$out"
  mkdir -p "$out"
  echo "== Creating a demo signing key; the demo build trusts it and nothing else"
  scripts/make_signing_key.sh "$out/keys"
  echo "== Building updater for the demo site http://127.0.0.1/"
  cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_TESTS=OFF \
    -DUpdateSiteHost=127.0.0.1 -DUpdateTrustStore="$out/keys/publisher.pem" >/dev/null
  cmake --build build-demo --target updater webupdate_cli
  echo "== Laying out the demo site with a signed demo installer, version 2.0"
  scripts/demo_site.sh "$out" "$out/keys" 2.0
  # Port 80 on a loopback of its own, for root and ordinary users alike.
  exec unshare --net --map-root-user "$0" --inside
fi

source scripts/private_site.sh
trap stop_background EXIT
start_site "$out/site" "$out/site.log"
start_display
export TMPDIR=$out/tmp
mkdir -p "$TMPDIR"

echo "== Starting updater"
build-demo/app/updater &
updater=$!
wait_for_window "Update software" 10 && sleep 0.5 && import -window root "$out/window.png" || true
status=0
wait_for_exit "$updater" 60 || status=$?

downloaded=$(find "$TMPDIR" -name demo-setup.sh | head -n 1)
sleep 0.5  # the installer runs on after updater has ended
echo
echo "== What happened"
echo "updater exit status: $status"
echo "window before the check: $out/window.png"
echo "requests the site answered:"
sed -n 's/.*"\(GET [^"]*\)".*/  \1/p' "$out/site.log"
if [ -n "$downloaded" ]; then
  echo "downloaded: $downloaded ($(stat -c %s "$downloaded") bytes)"
  echo "its signature: $(build-demo/cli/webupdate verify "$downloaded")"
fi
echo "the installer's own record ($out/installer.log):"
cat "$out/installer.log" 2>/dev/null || echo "  (the installer did not run)"
[ "$status" -eq 0 ] && [ -s "$out/installer.log" ]
