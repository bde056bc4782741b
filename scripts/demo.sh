#!/usr/bin/env bash
# The main job, end to end: builds updater for a demo site on this machine, serves the site on
# 127.0.0.1 port 80 in a private network, runs updater in a real window and shows what
# happened: a picture of the window while the bar moves, what the site offered against the
# stub's local version, the signature's verdict as the stub saw it, and the installer's own
# record. Output lands in out/demo/.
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
  cmake --build build-demo -j "$(nproc)" --target updater webupdate_cli
  echo "== Laying out the demo site with a signed demo installer (4 MiB), version 2.0"
  DEMO_INSTALLER_KIB=4096 scripts/demo_site.sh "$out" "$out/keys" 2.0
  # Port 80 on a loopback of its own, for root and ordinary users alike.
  exec unshare --net --map-root-user "$0" --inside
fi

source scripts/private_site.sh
trap stop_background EXIT
# 1 MiB a second: the download takes about four seconds, long enough to watch the bar.
start_site "$out/site" "$out/site.log" 1m
start_display
export TMPDIR=$out/tmp
mkdir -p "$TMPDIR"
webupdate=build-demo/cli/webupdate  # built with the same trust store as updater
page=127.0.0.1/download/version.html
installer_size=$(stat -c %s "$out/site/download/demo-setup.sh")

echo "== Starting updater; it reads the site three seconds after its window appears"
build-demo/app/updater &
updater=$!
wait_for_window "Update software" 10 || echo "no window appeared"
# The picture is taken once a third of the installer has arrived.
for _ in $(seq 400); do
  [ -n "$(find "$TMPDIR" -name demo-setup.sh -size +$((installer_size / 3))c)" ] && break
  sleep 0.05
done
import -window root "$out/window.png" || true
status=0
wait_for_exit "$updater" 60 || status=$?
downloaded=$(find "$TMPDIR" -name demo-setup.sh | head -n 1)
sleep 0.5  # the installer runs on after updater has ended

echo
echo "== What happened"
echo "updater exit status: $status"
echo "the window while the bar moves: $out/window.png"
echo "requests the site answered (request, status, bytes sent):"
sed 's/^/  /' "$out/site.log"
echo "what the site offers against the stub's local version (0.0, compared as text):"
"$webupdate" page "$page" | sed 's/^/  page: /'
# The engine's own decision, with updater's settings; declined, so nothing more is fetched.
decision=$("$webupdate" check --decline --local-version 0.0 --version-format string "$page" || true)
sed -n 's/.*"OnUpdateAvailable","ActualVersion":"\([^"]*\)","NewVersion":"\([^"]*\)".*/  offered \2 against the local \1: newer, so updater took it/p' <<<"$decision"
grep -q OnNoUpdateFound <<<"$decision" && echo "  not newer than the local version: updater keeps its window open"
if [ -n "$downloaded" ]; then
  echo "downloaded: $downloaded ($(stat -c %s "$downloaded") of $installer_size bytes)"
  echo "its signature, checked against the certificates built into updater:"
  echo "  $("$webupdate" verify "$downloaded")"
fi
echo "the installer's own record ($out/installer.log):"
cat "$out/installer.log" 2>/dev/null || echo "  (the installer did not run)"
[ "$status" -eq 0 ] && [ -s "$out/installer.log" ]
