#!/usr/bin/env bash
# updater_e2e_win.sh BUILD ARTIFACTS: updater.exe under Wine, end to end, against a site on
# 127.0.0.1 port 80 in a private network, in a display of its own: a signed installer is
# downloaded and started with the page's parameters; with the site unreachable the error box
# comes in the language of the system (Russian here) and the program ends after OK; a
# tampered installer is never started; a signed installer package is installed by the
# system's installer, one changed after signing never; a site that offers nothing newer and an
# installer named for a device end in boxes of their own, each with its exit status; --version
# describes the built-in root, --help shows a box when started without a console. The installer is downloaded into a new folder of the
# run's own and works there; a refused one does not stay. The program (BUILD/tests/e2e/updater_e2e.exe, built to
# trust only the root in BUILD/tests/e2e/keys) runs as a user has it: one file copied alone
# into a download folder; copied alone into a folder full of planted libraries, it does its
# whole job and loads none of them. Then the program built with every lock
# (BUILD/tests/e2e/updater_e2e_locked.exe: signed pages, nothing signed before 2025, no version
# below 1.0) against a site laid out for it (locked_site.sh), which the network changes as an
# attacker on the path would: each change ends in its box, nothing started, nothing left. Run
# by scripts/test_windows.sh, which sets Wine up (use_wine).
set -euo pipefail
build=$(realpath "$1")
artifacts=$2
here=$(dirname "$(realpath "$0")")
scripts=$(realpath "$here/../../scripts")
# shellcheck source=tests/planting/planting.sh
source "$here/../planting/planting.sh"
# shellcheck source=tests/e2e/locked_site.sh
source "$here/locked_site.sh"

if [ "${E2E_INSIDE:-}" != 1 ]; then
  mkdir -p "$artifacts"
  # The namespace gets a Wine server of its own, never one shared with the outside.
  stop_wine
  export E2E_INSIDE=1
  exec env -u DISPLAY unshare --net --mount --map-root-user "$0" "$build" "$(realpath "$artifacts")"
fi

work=$(mktemp -d -p /tmp updater-e2e-win-XXXXXX)
source "$scripts/private_site.sh"
trap 'stop_wine; stop_background; rm -rf "$work"' EXIT
private_x_sockets
# fail MESSAGE: ends the test; in the run beside planted libraries, also names those loaded,
# the likeliest cause of whatever went wrong there.
fail() {
  echo "FAILED: $*" >&2
  [ -z "${planted_folder:-}" ] || check_nothing_loaded "$planted_folder" || true
  exit 1
}
windows() { echo "Z:${1//\//\\}"; }

# The program, alone in a download folder; at load time it imports only libraries that
# Windows never looks for beside it.
mkdir -p "$work/Downloads"
program=$work/Downloads/updater.exe
cp "$build/tests/e2e/updater_e2e.exe" "$program"
check_imports "$program"

keys=$work/keys
TEST_PKI_KEY=rsa "$here/../support/test_pki.sh" publisher "$keys" "$build/tests/e2e/keys"
parameters='/S /D=C:\Program Files\Test Product'
DEMO_WINDOWS_INSTALLER=$build/tests/record_start.exe "$scripts/demo_site.sh" "$work" "$keys" 2.0 "$parameters"
site=$work/site
record=$work/installer.log

start_display
cd "$work"

# run_updater PROGRAM [NAME=VALUE...]: starts PROGRAM in the background (pid in $updater),
# with those variables in its environment; Wine's messages go to $work/wine.log.
run_updater() {
  local started_program=$1
  shift
  env "$@" timeout 120 "$wine" "$started_program" 2>"$work/wine.log" &
  updater=$!
}

# installs [SCREENSHOT]: the running program shows its window (saved to SCREENSHOT), ends
# well and has started the installer with the page's parameters, working in a new folder of
# the run's own inside the user's temporary folder ($temp), alone there; the folder is then
# removed.
installs() {
  wait_for_window "Update software" 30 || fail "no window"
  [ -z "${1:-}" ] || import -window root "$1"
  local status=0
  wait_for_exit "$updater" 60 || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status"
  # The shell starts the installer and returns; it writes its record on its own time.
  for _ in $(seq 100); do [ -s "$record" ] && break; sleep 0.1; done
  started=$(iconv -f UTF-16LE -t UTF-8 "$record" 2>/dev/null || true)
  [[ "$started" == *" $parameters" ]] || fail "installer started with '$started', not with '$parameters'"
  local worked_in own
  worked_in=$(head -n 1 <<<"$started")
  [[ "$worked_in" =~ ^C:\\.*\\run-[0-9a-f]{16}$ ]] || fail "the installer worked in '$worked_in'"
  own=$(tr '\\' / <<<"$WINEPREFIX/drive_c/${worked_in#C:\\}")
  [ "$(ls -A "$own")" = demo-setup.exe ] || fail "beside the installer in $own: $(ls -A "$own" 2>&1)"
  temp=$(dirname "$own")
  rm -rf "$own"
}

echo "Success"
start_site "$site" "$work/site.log"
# Traced: which libraries the program's process loads, planted in the next run.
run_updater "$program" "$(tracing)"
installs "$artifacts/updater-window-wine.png"

echo "SuccessBesidePlantedLibraries"
planted=$(libraries_to_plant "$work/wine.log" "$program") || fail "no names to plant from the trace"
planted_folder=$work/Planted
mkdir -p "$planted_folder"
cp "$build/tests/e2e/updater_e2e.exe" "$planted_folder/updater.exe"
# shellcheck disable=SC2086
plant_libraries "$planted_folder" "$build/tests/recording_library.dll" $planted
rm -f "$record"
# shellcheck disable=SC2086
run_updater "$planted_folder/updater.exe" WINEDLLOVERRIDES="$(planted_overrides $planted)"
installs
check=$planted_folder planted_folder=
check_nothing_loaded "$check" || fail "updater.exe loaded a planted library"
before=$(find "$temp" -maxdepth 1 -name 'run-*')

# ends_after_box SCREENSHOT STATUS: the running program shows its window, then a box of the
# same title (saved to SCREENSHOT), and once the box's OK is pressed it ends with STATUS.
ends_after_box() {
  wait_for_window "Update software" 30 || fail "no window"
  press_ok_on_box "Update software" "$1" 60 || fail "no box to answer"
  local status=0
  wait_for_exit "$updater" 30 || status=$?
  [ "$status" -eq "$2" ] || fail "exit status $status after OK, not $2"
}

# is_refused DOWNLOAD MARK PICTURE: a run of the program fetches DOWNLOAD (its path on the
# site), whose signature the test refuses: the box that says so (saved to PICTURE), exit
# status 6 after its OK, nothing started (MARK, which a start would make, does not exist),
# and no folder of the run's left in the temporary folder.
is_refused() {
  run_updater "$program"
  ends_after_box "$3" 6
  grep -q "GET $1" "$work/site.log" || fail "$1 was never fetched"
  sleep 1
  [ ! -e "$2" ] || fail "the tampered $1 was started"
  [ "$(find "$temp" -maxdepth 1 -name 'run-*')" = "$before" ] || fail "the refused $1 left its folder"
}

echo "TamperedInstaller"
python3 -c 'import sys; p=sys.argv[1]; d=bytearray(open(p,"rb").read()); d[0x400]^=1; open(p,"wb").write(d)' \
  "$site/download/demo-setup.exe"
rm -f "$record"
is_refused /download/demo-setup.exe "$record" "$artifacts/updater-refused-wine.png"

echo "VersionNotNewer"
sed -i 's/"zuVersion" CONTENT="2.0"/"zuVersion" CONTENT="0.0"/' "$site/download/version.html"
run_updater "$program"
ends_after_box "$artifacts/updater-no-update-wine.png" 4

echo "CannotStoreUnderADeviceName"
sed -i -e 's/"zuVersion" CONTENT="0.0"/"zuVersion" CONTENT="2.0"/' \
  -e 's/"zuClientSideName" CONTENT="demo-setup.exe"/"zuClientSideName" CONTENT="NUL"/' "$site/download/version.html"
run_updater "$program"
ends_after_box "$artifacts/updater-cannot-store-wine.png" 5
[ "$(find "$temp" -maxdepth 1 -name 'run-*')" = "$before" ] || fail "the run's folder stayed"

echo "SignedPackage"
# A signed Windows Installer package goes to the system's installer, which puts its file under
# Program Files. Windows' command for packages hands the page's parameters on to msiexec; Wine's
# (msiexec /i "%1") drops them, so nothing here depends on them.
product="Updater End-to-End Product"
installed="$WINEPREFIX/drive_c/Program Files (x86)/$product/readme.txt"
[ ! -e "$installed" ] || fail "$product is installed in $WINEPREFIX before the run; uninstall it there"
package=$site/download/setup.msi
python3 "$here/../trust/installer_package.py" make "$work/unsigned.msi" "$product"
osslsigncode sign -certs "$keys/publisher.pem" -key "$keys/publisher.key" -h sha256 -n "$product" \
  -in "$work/unsigned.msi" -out "$package" >/dev/null
sed -i -e 's|"zuDownload" CONTENT="[^"]*"|"zuDownload" CONTENT="/download/setup.msi"|' \
  -e 's|"zuClientSideName" CONTENT="NUL"|"zuClientSideName" CONTENT="setup.msi"|' \
  -e 's|"zuRunParameters" CONTENT="[^"]*"|"zuRunParameters" CONTENT="/qn"|' "$site/download/version.html"
run_updater "$program"
wait_for_window "Update software" 30 || fail "no window"
status=0
wait_for_exit "$updater" 60 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
# The shell starts msiexec and returns; it installs on its own time.
for _ in $(seq 300); do [ -s "$installed" ] && break; sleep 0.1; done
[ "$(cat "$installed" 2>/dev/null)" = "installed by $product" ] || fail "the signed package installed nothing"
own=$(find "$temp" -maxdepth 1 -name 'run-*' | grep -vxF -f <(printf '%s\n' "${before:-none}"))
[ "$(ls -A "$own")" = setup.msi ] || fail "beside the package in $own: $(ls -A "$own" 2>&1)"
timeout 120 "$wine" msiexec /x "$(windows "$package")" /qn 2>>"$work/wine.log" || fail "the package did not uninstall"
[ ! -e "$installed" ] || fail "the package stayed installed"
rm -rf "$own"

echo "TamperedPackage"
python3 "$here/../trust/installer_package.py" change-stream "$package" "$work/changed.msi"
mv "$work/changed.msi" "$package"
: >"$work/site.log"
is_refused /download/setup.msi "$installed" "$artifacts/updater-refused-package-wine.png"
kill "$site_pid"
wait "$site_pid" 2>/dev/null || true

echo "CommandLine"
# The version with the test root as Windows names it (the last attribute first) and with the
# fingerprint OpenSSL gives; the help in a box when no console is there to take it, as from
# a shortcut; any other argument refused.
fingerprint=$(openssl x509 -in "$build/tests/e2e/keys/root.pem" -noout -fingerprint -sha256)
expected="updater 1.21
Site: http://127.0.0.1/download/version.html
Trusted certificates:
  O=updater tests, CN=End-to-end Test Root
    SHA-256 ${fingerprint#*=}"
version=$(timeout 60 "$wine" "$program" --version | tr -d '\r') || fail "--version gave $?"
[ "$version" = "$expected" ] || fail "--version printed: $version"
status=0
timeout 60 "$wine" "$program" --bogus >"$work/out.txt" 2>"$work/refused.txt" || status=$?
[ "$status" -eq 2 ] || fail "--bogus gave exit status $status"
[ ! -s "$work/out.txt" ] || fail "--bogus printed to standard output"
grep -q '^Usage: updater \[--help | --version\]' "$work/refused.txt" || fail "--bogus was refused with: $(cat "$work/refused.txt")"
timeout 60 "$wine" "$build/tests/e2e/start_detached.exe" "$(windows "$program")" --help 2>"$work/wine.log" &
updater=$!
press_ok_on_box updater "$artifacts/updater-help-wine.png" 30 || fail "no box with the help"
status=0
wait_for_exit "$updater" 30 || status=$?
[ "$status" -eq 0 ] || fail "--help gave exit status $status"

echo "UnreachableSiteInRussian"
# The system's language as Wine reads it: the locale of its environment, made for this run.
mkdir -p "$work/locales"
localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8" 2>/dev/null || true  # warnings give 1
[ -e "$work/locales/ru_RU.UTF-8/LC_MESSAGES" ] || fail "no Russian locale could be made"
run_updater "$program" -u LC_ALL -u LC_MESSAGES -u LANGUAGE LOCPATH="$work/locales" LANG=ru_RU.UTF-8
wait_for_window "Обновление программы" 30 || fail "no window with the Russian caption"
press_ok_on_error_box "$artifacts/updater-error-ru-wine.png" 30 || fail "no error box to answer"
status=0
wait_for_exit "$updater" 30 || status=$?
[ "$status" -eq 3 ] || fail "exit status $status after OK"

# The program built with every lock, copied alone into the download folder; from here on
# $program is that program, and the installers of its site write their record into $record.
# The site is laid out once (the installer and the old one timestamped by the run's
# authority), and each scenario starts from a copy of it.
program=$work/Downloads/updater-locked.exe
cp "$build/tests/e2e/updater_e2e_locked.exe" "$program"
check_imports "$program"
TEST_PKI_KEY=rsa "$here/../support/test_pki.sh" tsa "$keys" "$build/tests/e2e/keys"
locked=$work/locked
DEMO_WINDOWS_INSTALLER=$build/tests/record_start.exe locked_site "$locked" "$keys" 2.0 1.5 "$parameters"
record=$locked/installer.log
site=$locked/site
page=$site/download/version.html
cp -a "$site" "$locked/published"
start_site "$site" "$work/site.log"
# as_published: the site as the publisher laid it out, and a fresh log.
as_published() {
  rm -rf "$site"
  cp -a "$locked/published" "$site"
  : >"$work/site.log"
}

# page_refused PICTURE: the page refused, the running program ends after the error box (saved
# to PICTURE) with exit status 3; the installer was never asked for, nothing was started and
# no folder of a run's is left.
page_refused() {
  run_updater "$program"
  wait_for_window "Update software" 30 || fail "no window"
  press_ok_on_error_box "$1" 60 || fail "no error box to answer"
  local status=0
  wait_for_exit "$updater" 30 || status=$?
  [ "$status" -eq 3 ] || fail "exit status $status after OK, not 3"
  grep -q 'GET /download/version.html ' "$work/site.log" || fail "the page was never asked for"
  ! grep -q 'GET /download/demo-setup' "$work/site.log" || fail "the installer was fetched"
  [ ! -e "$record" ] || fail "an installer was started"
  [ "$(find "$temp" -maxdepth 1 -name 'run-*')" = "$before" ] || fail "a run's folder stayed"
}

echo "LockedGenuine"
# The site as the publisher made it: the page and its signature are read, the installer
# starts. --version names the locks.
as_published
run_updater "$program"
installs "$artifacts/updater-locked-window-wine.png"
grep -q 'GET /download/version.html.sig HTTP/1.0" 200' "$work/site.log" || fail "the signature was not read"
rm -f "$record"
expected="Pages: read only with a valid signature (PAGE.sig) and the installer's SHA-256
Signed after: 2025-01-01T00:00:00Z
Minimum version: 1.0"
version=$(timeout 60 "$wine" "$program" --version | tr -d '\r') || fail "--version gave $?"
[ "$(sed -n 3,5p <<<"$version")" = "$expected" ] || fail "--version printed: $version"

echo "LockedOldPageOldInstaller"
# The release before, page and installer as the publisher signed them then. OpenSSL finds the
# page's signature good; its signing time is before the floor.
as_published
cp "$locked/old/version.html" "$locked/old/version.html.sig" "$locked/old/demo-setup.exe" "$site/download/"
openssl cms -verify -binary -inform DER -in "$page.sig" -content "$page" -CAfile "$build/tests/e2e/keys/root.pem" \
  -purpose any -out /dev/null 2>/dev/null || fail "the old page's signature is not good to begin with"
page_refused "$artifacts/updater-locked-old-page-wine.png"

echo "LockedCurrentPageOldInstaller"
# The current page, with the old installer (signed and timestamped as well) in its place.
as_published
cp "$locked/old/demo-setup.exe" "$site/download/demo-setup.exe"
is_refused /download/demo-setup.exe "$record" "$artifacts/updater-locked-old-installer-wine.png"

echo "LockedInstallerWithoutTimestamp"
# A page the publisher signed names an installer signed without a timestamp: no trusted
# signing time, so the floor refuses it.
as_published
cp "$locked/unstamped.exe" "$site/download/demo-setup.exe"
sed -i '/zuSHA256/d' "$page"
name_installer "$page" "$site/download/demo-setup.exe"
sign_page "$page" "$keys"
is_refused /download/demo-setup.exe "$record" "$artifacts/updater-locked-unstamped-wine.png"

echo "LockedAlteredParameters"
# The signed page, with the folder the installer is to install into changed (the record's
# place kept, so that a start would show).
as_published
sed -i 's|/D=C:\\Program Files\\Test Product"|/D=C:\\Users\\Public"|' "$page"
page_refused "$artifacts/updater-locked-altered-parameters-wine.png"
grep -q 'GET /download/version.html.sig' "$work/site.log" || fail "the signature was never asked for"

echo "LockedAlteredRedirection"
# Sent on to a page the network serves itself: the publisher's own, signature and all.
as_published
mkdir -p "$site/elsewhere"
cp "$page" "$page.sig" "$site/elsewhere/"
sed -i 's|</head>|<META NAME="zuRedirection" CONTENT="http://127.0.0.1/elsewhere/version.html">\n</head>|' "$page"
page_refused "$artifacts/updater-locked-altered-redirection-wine.png"
! grep -q 'GET /elsewhere' "$work/site.log" || fail "the redirection was followed"

echo "LockedSignatureRemoved"
as_published
rm "$page.sig"
page_refused "$artifacts/updater-locked-signature-removed-wine.png"
grep -q 'GET /download/version.html.sig HTTP/1.0" 404' "$work/site.log" || fail "the signature was never asked for"

echo "LockedUnsignedPageInChain"
# A signed page sends the check on to the current page, served without its signature.
as_published
mv "$page" "$site/download/next.html"
rm "$page.sig"
echo '<html><head><META NAME="zuRedirection" CONTENT="http://127.0.0.1/download/next.html"></head></html>' >"$page"
sign_page "$page" "$keys"
page_refused "$artifacts/updater-locked-unsigned-in-chain-wine.png"
grep -q 'GET /download/next.html.sig HTTP/1.0" 404' "$work/site.log" || fail "the second page's signature was never asked for"

echo "LockedVersionBelowFloor"
# A page the publisher signed offers 0.9, newer than the stub's 0.0 but below its 1.0.
as_published
sed -i 's/"zuVersion" CONTENT="2.0"/"zuVersion" CONTENT="0.9"/' "$page"
sign_page "$page" "$keys"
run_updater "$program"
ends_after_box "$artifacts/updater-locked-below-floor-wine.png" 4
grep -q 'GET /download/version.html.sig HTTP/1.0" 200' "$work/site.log" || fail "the signature was not read"
! grep -q 'GET /download/demo-setup' "$work/site.log" || fail "the installer was fetched"
[ ! -e "$record" ] || fail "an installer was started"
echo "PASSED: updater.exe under Wine, none of" $planted "loaded from beside it; updater.exe with every lock"
