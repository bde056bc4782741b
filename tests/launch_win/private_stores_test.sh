#!/usr/bin/env bash
# webupdate.exe check twice under Wine against a site on 127.0.0.1 that sets a cookie on
# every response (the page, its redirection to another host name, the installer): no
# request of either run carries a cookie, and the runs write nothing into the Wine prefix's
# drive_c (no cookie store, no internet cache), only the installer into the download folder.
# Usage: private_stores_test.sh BUILD FIXTURES (FIXTURES made by tests/trust/make_fixtures.py);
# run by scripts/test_windows.sh, which sets Wine up.
set -euo pipefail
build=$1 fixtures=$2
here=$(dirname "$(realpath "$0")")
# shellcheck source=scripts/wine_env.sh
source "$here/../../scripts/wine_env.sh"
work=$(mktemp -d "$PWD/$build/stores-test.XXXXXX")
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
windows() { echo "Z:${1//\//\\}"; }
fail() { echo "private stores test: $*"; exit 1; }

site=$work/site
mkdir -p "$site/download" "$work/out"
pki=$fixtures/pki
osslsigncode sign -certs "$pki/publisher.chain" -key "$pki/publisher.key" -h sha256 -n "Test installer" \
  -in "$build/tests/record_start.exe" -out "$site/download/setup.exe" >/dev/null
record=$work/record.txt
{
  printf '<META NAME="zuProduct" CONTENT="Stores Test">\r\n<META NAME="zuVersion" CONTENT="2.0">\r\n'
  printf '<META NAME="zuDownload" CONTENT="/download/setup.exe">\r\n<META NAME="zuClientSideName" CONTENT="setup.exe">\r\n'
  printf '<META NAME="zuRunParameters" CONTENT="%s">\r\n' "$(windows "$record")"
} >"$site/download/version.html"

requests=$work/requests.log
python3 -u "$here/cookie_site.py" "$site" "$requests" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  port=$(head -1 "$work/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "no server"

# Every file and folder of drive_c with its size and time of change.
listing() { (cd "$WINEPREFIX/drive_c" && find . -printf '%p %s %T@\n' | sort); }
check() {
  rm -f "$record"
  timeout 120 "$wine" "$build/cli/webupdate.exe" check --port "$port" --overwrite \
    --trust-store "$(windows "$fixtures/anchors.pem")" --target-folder "$(windows "$work/out")\\" \
    http://127.0.0.1/download/version.html >"$work/check.log" 2>&1 || { cat "$work/check.log"; fail "check failed"; }
  # The shell starts the installer and returns; it writes its record on its own time.
  for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.1; done
  [ -s "$record" ] || fail "the installer was not started"
}

listing >"$work/before.txt"
check
check
# Wine's own programs (its services, the shell) settle before the prefix is looked at.
timeout 30 /usr/lib/wine/wineserver64 -w || true
listing >"$work/after.txt"

grep -q '^/download/setup.exe ' "$requests" || fail "the installer was never asked for"
[ "$(grep -c '^/download/version.html ' "$requests")" -eq 4 ] || fail "not two checks through the redirection"
failed=
if grep -v ' -$' "$requests"; then
  echo "private stores test: cookies were sent back"
  failed=1
fi
if ! diff "$work/before.txt" "$work/after.txt"; then
  echo "private stores test: files were written into drive_c"
  failed=1
fi
[ -z "$failed" ] || exit 1
echo "private stores test: no cookie sent, nothing written outside the download folder"
