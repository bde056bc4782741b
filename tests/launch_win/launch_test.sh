#!/usr/bin/env bash
# webupdate.exe check under Wine against a site on 127.0.0.1: a signed installer is started
# with the page's parameters, a tampered one never; webupdate.exe, copied alone into a folder
# full of planted libraries, loads none of them. Usage: launch_test.sh BUILD FIXTURES
# (FIXTURES made by tests/trust/make_fixtures.py); run by scripts/test_windows.sh, which
# sets Wine up.
set -euo pipefail
build=$1 fixtures=$2
work=$(mktemp -d "$PWD/$build/launch-test.XXXXXX")
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
windows() { echo "Z:${1//\//\\}"; }
source "$(dirname "$0")/../planting/planting.sh"

site=$work/site
mkdir -p "$site/download" "$work/out" "$work/program"
program=$work/program/webupdate.exe
cp "$build/cli/webupdate.exe" "$program"
check_imports "$program"
pki=$fixtures/pki
osslsigncode sign -certs "$pki/publisher.chain" -key "$pki/publisher.key" -h sha256 -n "Test installer" \
  -in "$build/tests/record_start.exe" -out "$site/download/setup.exe" >/dev/null
page() {
  printf '<META NAME="zuProduct" CONTENT="Launch Test">\r\n<META NAME="zuVersion" CONTENT="2.0">\r\n'
  printf '<META NAME="zuDownload" CONTENT="/download/setup.exe">\r\n<META NAME="zuClientSideName" CONTENT="setup.exe">\r\n'
  printf '<META NAME="zuRunParameters" CONTENT="%s /S /LOG">\r\n' "$1"
}

# A server of the build machine beside the Wine process, on a port the system picks.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 50); do
  port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "launch test: no server"; exit 1; }

# check [NAME=VALUE...]: webupdate.exe check with those variables in its environment.
check() {
  env "$@" timeout 120 /usr/lib/wine/wine64 "$program" check --port "$port" --overwrite \
    --trust-store "$(windows "$fixtures/anchors.pem")" --target-folder "$(windows "$work/out")\\" \
    http://127.0.0.1/download/version.html >"$work/check.log" 2>&1
}
record=$work/record.txt

page "$(windows "$record")" >"$site/download/version.html"
# started_with_parameters: the signed installer was started, with the page's parameters.
started_with_parameters() {
  # The shell starts the installer and returns; it writes its record on its own time.
  for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.1; done
  started=$(iconv -f UTF-16LE -t UTF-8 "$record" 2>/dev/null || true)
  case "$started" in
    *' /S /LOG') ;;
    *) echo "launch test: started with '$started'"; exit 1 ;;
  esac
}
# A normal run, traced: which libraries it loads, then as many planted beside the program.
check "$(tracing)" || { cat "$work/check.log"; echo "launch test: the signed installer was not started"; exit 1; }
started_with_parameters
planted=$(libraries_to_plant "$work/check.log" "$program")
# shellcheck disable=SC2086
plant_libraries "$work/program" "$build/tests/recording_library.dll" $planted
rm -f "$record" "$work/out/setup.exe"
# shellcheck disable=SC2086
check WINEDLLOVERRIDES="$(planted_overrides $planted)" ||
  { cat "$work/check.log"; check_nothing_loaded "$work/program" || true
    echo "launch test: with planted libraries, the signed installer was not started"; exit 1; }
started_with_parameters
check_nothing_loaded "$work/program"

# One byte of the code changed after signing: refused, never started.
python3 -c 'import sys; p=sys.argv[1]; d=bytearray(open(p,"rb").read()); d[0x400]^=1; open(p,"wb").write(d)' \
  "$site/download/setup.exe"
rm -f "$record"
status=0
check || status=$?
[ "$status" -eq 4 ] || { cat "$work/check.log"; echo "launch test: tampered installer gave $status, not 4"; exit 1; }
sleep 1
[ ! -e "$record" ] || { echo "launch test: the tampered installer was started"; exit 1; }
echo "launch test: signed installer started with its parameters, tampered one refused, none of" \
  "$(echo $planted) loaded from beside webupdate.exe"
