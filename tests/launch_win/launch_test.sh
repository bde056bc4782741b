#!/usr/bin/env bash
# webupdate.exe check under Wine against a site on 127.0.0.1: a signed installer is started
# with the page's parameters in the folder that holds it, from a new folder of the run's own
# without a target folder; a tampered one never, nor a signed program under a name that the
# shell would run as something else; what is not started does not stay; a signed installer
# package is installed by the system's installer, one changed after signing never; webupdate.exe,
# copied alone into a folder full of planted libraries, loads none of them. Usage:
# launch_test.sh BUILD FIXTURES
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
# page RECORD [CLIENT_NAME]: the page, naming the file CLIENT_NAME (setup.exe).
page() {
  printf '<META NAME="zuProduct" CONTENT="Launch Test">\r\n<META NAME="zuVersion" CONTENT="2.0">\r\n'
  printf '<META NAME="zuDownload" CONTENT="/download/setup.exe">\r\n<META NAME="zuClientSideName" CONTENT="%s">\r\n' \
    "${2:-setup.exe}"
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

# check [NAME=VALUE...]: webupdate.exe check with those variables in its environment, into
# the target folder out/, or with target=() into the temporary folder.
target=(--target-folder "$(windows "$work/out")\\")
check() {
  env "$@" timeout 120 /usr/lib/wine/wine64 "$program" check --port "$port" --overwrite \
    --trust-store "$(windows "$fixtures/anchors.pem")" "${target[@]}" \
    http://127.0.0.1/download/version.html >"$work/check.log" 2>&1
}
record=$work/record.txt
fail() { cat "$work/check.log"; echo "launch test: $*"; exit 1; }

# started_in FOLDER: the installer recorded its start, with the page's parameters, working
# in the Windows folder FOLDER.
started_in() {
  # The shell starts the installer and returns; it writes its record on its own time.
  for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.1; done
  local started
  started=$(iconv -f UTF-16LE -t UTF-8 "$record" 2>/dev/null || true)
  [[ "$started" == *' /S /LOG' ]] || fail "started with '$started'"
  [ "$(head -n 1 <<<"$started")" = "${1%\\}" ] || fail "worked in '$(head -n 1 <<<"$started")', not in '$1'"
  rm -f "$record"
}

page "$(windows "$record")" >"$site/download/version.html"
# A normal run, traced: which libraries it loads, then as many planted beside the program.
check "$(tracing)" || fail "the signed installer was not started"
started_in "$(windows "$work/out")"
planted=$(libraries_to_plant "$work/check.log" "$program")
# shellcheck disable=SC2086
plant_libraries "$work/program" "$build/tests/recording_library.dll" $planted
rm -f "$work/out/setup.exe"
# shellcheck disable=SC2086
check WINEDLLOVERRIDES="$(planted_overrides $planted)" ||
  { check_nothing_loaded "$work/program" || true; fail "with planted libraries, the signed installer was not started"; }
started_in "$(windows "$work/out")"
check_nothing_loaded "$work/program"
rm -f "$work/out/setup.exe"

# Without a target folder: each check in a new folder of its own inside the user's temporary
# folder, holding the installer alone, which works there.
target=()
for run in 1 2; do
  check || fail "the signed installer was not started from the temporary folder"
  own=$(sed -n 's/.*"OnBeforeDownload","FileName":"\(.*\)\\\\setup.exe".*/\1/p' "$work/check.log" | sed 's/\\\\/\\/g')
  [[ "$own" =~ \\run-[0-9a-f]{16}$ ]] || fail "downloaded into '$own'"
  started_in "$own"
  [[ "$own" == C:\\* ]] || fail "downloaded into '$own', not on drive C:"
  folder=$(tr '\\' / <<<"$WINEPREFIX/drive_c/${own#C:\\}")
  [ "$(ls -A "$folder")" = setup.exe ] || fail "$folder holds '$(ls -A "$folder")'"
  [ "$own" != "${first:-}" ] || fail "two checks shared $own"
  first=$own
  rm -rf "$folder"
done
target=(--target-folder "$(windows "$work/out")\\")

# A validly signed program under a name that the shell would run as something else (an HTML
# application, a stream of another file, a name the system shortens): never started, never
# left; named .exe in another letter case, it starts.
for refusal in 'setup.hta:a Windows program must be named .exe' \
  'setup.exe:x:the name is not one the system stores as given' \
  'setup.exe.:the name is not one the system stores as given'; do
  name=${refusal%:*} reason=${refusal##*:}
  page "$(windows "$record")" "$name" >"$site/download/version.html"
  status=0
  check || status=$?
  [ "$status" -ne 0 ] || fail "$name: the check reported a start"
  sleep 1
  [ ! -e "$record" ] || fail "$name: the installer was started"
  [ -z "$(ls -A "$work/out")" ] || fail "$name: left $(ls -A "$work/out")"
  grep -qF "\"reason\":\"$reason\"" "$work/check.log" || fail "$name: not refused for '$reason'"
done
page "$(windows "$record")" SETUP.EXE >"$site/download/version.html"
check || fail "SETUP.EXE was not started"
started_in "$(windows "$work/out")"
rm -f "$work/out/SETUP.EXE"
page "$(windows "$record")" >"$site/download/version.html"

# One byte of the code changed after signing: refused, never started.
python3 -c 'import sys; p=sys.argv[1]; d=bytearray(open(p,"rb").read()); d[0x400]^=1; open(p,"wb").write(d)' \
  "$site/download/setup.exe"
rm -f "$record"
status=0
check || status=$?
[ "$status" -eq 4 ] || fail "tampered installer gave $status, not 4"
sleep 1
[ ! -e "$record" ] || fail "the tampered installer was started"
[ -z "$(ls -A "$work/out")" ] || fail "the tampered installer stayed"

# A signed installer package goes to the system's installer, which installs the package's
# file under Program Files; one whose stream was changed after signing is refused and
# installs nothing. The damaged one first, so that no file of the package is there yet.
# (Windows' command for packages hands the page's parameters to msiexec; Wine's drops them,
# and its msiexec installs without a display all the same.)
installed="$WINEPREFIX/drive_c/Program Files (x86)/Updater Test Product/readme.txt"
{
  printf '<META NAME="zuProduct" CONTENT="Launch Test">\r\n<META NAME="zuVersion" CONTENT="2.0">\r\n'
  printf '<META NAME="zuDownload" CONTENT="/download/setup.msi">\r\n<META NAME="zuClientSideName" CONTENT="setup.msi">\r\n'
  printf '<META NAME="zuRunParameters" CONTENT="/qn">\r\n'
} >"$site/download/version.html"
cp "$fixtures/msi/stream-changed.msi" "$site/download/setup.msi"
status=0
check || status=$?
[ "$status" -eq 4 ] || fail "tampered package gave $status, not 4"
grep -qF '"reason":"package digest mismatch"' "$work/check.log" || fail "tampered package not refused for its digest"
sleep 1
[ ! -e "$installed" ] || fail "the tampered package was installed"
[ -z "$(ls -A "$work/out")" ] || fail "the tampered package stayed"
cp "$fixtures/msi/valid.msi" "$site/download/setup.msi"
check || fail "the signed package was not started"
for _ in $(seq 300); do [ -s "$installed" ] && break; sleep 0.1; done
[ "$(cat "$installed" 2>/dev/null)" = "installed by Updater Test Product" ] || fail "the signed package installed nothing"
timeout 120 /usr/lib/wine/wine64 msiexec /x "$(windows "$work/out/setup.msi")" /qn || fail "the package did not uninstall"
[ ! -e "$installed" ] || fail "the package stayed installed"

echo "launch test: signed installer started with its parameters in its folder, refused ones removed," \
  "a signed package installed and a changed one refused, none of $(echo $planted) loaded from beside webupdate.exe"
