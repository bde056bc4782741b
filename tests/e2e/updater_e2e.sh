#!/usr/bin/env bash
# updater_e2e.sh SCENARIO PROGRAM ROOT_DIR ARTIFACTS BUILD_TREE WINDOW_MANAGER: runs the built
# updater against a site on 127.0.0.1 port 80 in a private network (and, for the language, a
# private view of the system's locale settings), in a display of its own, signing with a
# publisher certificate of ROOT_DIR's test root made for the run. The program runs as a user
# has it: one file copied alone into a download folder, with BUILD_TREE (the only place where
# any library of this project exists) hidden. VerifyFromACopy runs webupdate's verify that
# way. WINDOW_MANAGER is one that never gives the focus, for the scenario that needs it. The
# Locked scenarios run a program built with every lock (signed pages, nothing signed before
# 2025, no version below 1.0) against a site laid out for it (locked_site.sh), which the
# network changes as an attacker on the path would.
set -euo pipefail
scenario=$1
program=$(realpath "$2")
root=$(realpath "$3")
artifacts=$4
build_tree=$(realpath "$5")
window_manager=$(realpath "$6")
scripts=$(realpath "$(dirname "$0")/../../scripts")
icons=$(realpath "$(dirname "$0")/../../app/resources/icons")

if [ "${E2E_INSIDE:-}" != 1 ]; then
  mkdir -p "$artifacts"
  export E2E_INSIDE=1
  exec env -u DISPLAY unshare --net --mount --map-root-user "$0" "$@"
fi

# The run's files live outside the build tree, which is hidden below (the test's own TMPDIR
# is inside it); removed when the run ends.
work=$(mktemp -d -p /tmp updater-e2e-XXXXXX)
source "$scripts/private_site.sh"
wm_pid=
trap '[ -z "$wm_pid" ] || kill "$wm_pid"; stop_background; umount "$work/artifacts" 2>/dev/null; umount "$work/tmp" 2>/dev/null || true; rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
fail() { echo "FAILED: $*" >&2; exit 1; }
keys=$work/keys
"$(dirname "$0")/../support/test_pki.sh" publisher "$keys" "$root"
cp "$root/root.pem" "$work/root.pem"  # the anchor built into the program
if [[ $scenario == Locked* ]]; then
  # The run's time-stamping authority, under the same root; the site made with the source
  # tree's tools before the build tree is hidden.
  "$(dirname "$0")/../support/test_pki.sh" tsa "$keys" "$root"
  # shellcheck source=tests/e2e/locked_site.sh
  source "$(dirname "$0")/locked_site.sh"
  old_release=
  [[ $scenario != *Old* ]] || old_release=1.5
  locked_site "$work" "$keys" 3.1 "$old_release"
  page=$work/site/download/version.html
fi

mkdir -p "$work/Downloads" "$work/artifacts"
copy=$work/Downloads/$(basename "$program")
cp "$program" "$copy"
cp "$window_manager" "$work/withholding_wm"
window_manager=$work/withholding_wm
mount --bind "$(realpath "$artifacts")" "$work/artifacts"
artifacts=$work/artifacts
cd "$work"
mount -t tmpfs tmpfs "$build_tree"
[ ! -e "$program" ] || fail "the build tree is still in reach"
private_x_sockets

# The system's interface language as the program reads it, seen only by this test.
use_system_locale() {
  cp -a /etc/default "$work/etc-default"
  echo "LANG=$1" >"$work/etc-default/locale"
  mount --bind "$work/etc-default" /etc/default
}

# wait_for_request PATH: true once the site has been asked for PATH (within 10 s).
wait_for_request() {
  for _ in $(seq 100); do grep -q "$1" "$work/site.log" && return 0; sleep 0.1; done
  return 1
}

# window_has_the_icon: the window's icon property (_NET_WM_ICON, which window managers show)
# holds every size of the program's icon, largest first, each pixel as ImageMagick reads it
# from its PNG file. The program sets it once the window has drawn its first frame: it is
# looked for during 5 s.
window_has_the_icon() {
  local window size
  window=$(xdotool search --onlyvisible --name '^Update software$' | head -n 1)
  for _ in $(seq 50); do
    xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON >"$work/icon.txt"
    grep -q = "$work/icon.txt" && break
    sleep 0.1
  done
  for size in 128 96 72 64 48 32 24 16; do
    convert "$icons/updater-$size.png" -depth 8 "rgba:$work/icon-$size.rgba"
  done
  python3 - "$work" <<'PY' || fail "the window's icon is not the program's"
import struct, sys
work = sys.argv[1]
text = open(f"{work}/icon.txt").read()
values = [int(value) for value in text.split("=", 1)[1].split(",")]
expected = []
for size in (128, 96, 72, 64, 48, 32, 24, 16):
    rgba = open(f"{work}/icon-{size}.rgba", "rb").read()
    expected += [size, size] + [a << 24 | r << 16 | g << 8 | b for r, g, b, a in struct.iter_unpack("4B", rgba)]
if values != expected:
    sys.exit(f"{len(values)} numbers, {len(expected)} expected; first difference at "
             f"{next(i for i, (v, e) in enumerate(zip(values + [None], expected + [None])) if v != e)}")
PY
}

# shows_window_and_ends [SCREENSHOT]: the copy runs, shows its window (saved to SCREENSHOT)
# with the program's icon, and ends by itself; its exit status is left in $status.
shows_window_and_ends() {
  "$copy" &
  pid=$!
  wait_for_window "Update software" 10 || fail "no window"
  [ -z "${1:-}" ] || import -window root "$1"
  window_has_the_icon
  status=0
  wait_for_exit "$pid" 60 || status=$?
}

# ends_after_box CAPTION SCREENSHOT STATUS: the copy runs, shows its window with CAPTION, then
# a box of the same title (saved to SCREENSHOT), and once the box's OK is pressed it ends with
# exit status STATUS.
ends_after_box() {
  "$copy" &
  pid=$!
  wait_for_window "$1" 10 || fail "no window with the caption $1"
  press_ok_on_box "$1" "$2" 30 || fail "no box to answer"
  status=0
  wait_for_exit "$pid" 20 || status=$?
  [ "$status" -eq "$3" ] || fail "exit status $status after OK, not $3"
}

# ends_after_error_box SCREENSHOT [CAPTION]: the copy runs, shows its window (captioned
# CAPTION, by default the English one), then the error box (saved to SCREENSHOT), and once the
# box's OK is pressed it ends with exit status 3.
ends_after_error_box() {
  "$copy" &
  pid=$!
  wait_for_window "${2:-Update software}" 10 || fail "no window captioned ${2:-Update software}"
  press_ok_on_error_box "$1" 30 || fail "no error box to answer"
  status=0
  wait_for_exit "$pid" 20 || status=$?
  [ "$status" -eq 3 ] || fail "exit status $status after OK, not 3"
}

# nothing_started: the installer never ran, and nothing of a download stays in the private
# temporary folder (whichever the program took inside TMPDIR), not even a run's folder.
nothing_started() {
  [ ! -e "$work/installer.log" ] || fail "an installer ran: $(cat "$work/installer.log")"
  local left
  left=$(find "$TMPDIR" -mindepth 2)
  [ -z "$left" ] || fail "left in the temporary folder: $left"
}

# page_refused SCREENSHOT: with the page refused, the copy ends after the error box (saved to
# SCREENSHOT); the installer was never asked for.
page_refused() {
  start_site "$work/site" "$work/site.log"
  start_display
  ends_after_error_box "$1"
  grep -q 'GET /download/version.html ' "$work/site.log" || fail "the page was never asked for"
  ! grep -q 'GET /download/demo-setup' "$work/site.log" || fail "the installer was fetched"
  nothing_started
}

# installer_refused SCREENSHOT: the installer fetched is refused: the copy ends after the box
# that says so (saved to SCREENSHOT) with exit status 6, and the file is gone.
installer_refused() {
  start_site "$work/site" "$work/site.log"
  start_display
  ends_after_box "Update software" "$1" 6
  grep -q 'GET /download/demo-setup.sh' "$work/site.log" || fail "the installer was never fetched"
  sleep 1  # time for a wrongly started installer to write its record
  nothing_started
}

[[ $scenario != Locked* ]] || use_system_locale en_US.UTF-8
case $scenario in
  Success)
    use_system_locale en_US.UTF-8
    "$scripts/demo_site.sh" "$work" "$keys" 3.1 "/S 'two words' a;touch $work/injected"
    start_site "$work/site" "$work/site.log"
    start_display
    shows_window_and_ends "$artifacts/updater-window.png"
    [ "$status" -eq 0 ] || fail "exit status $status"
    for _ in $(seq 100); do [ -s "$work/installer.log" ] && break; sleep 0.05; done
    # A new private folder of the run's own inside the private temporary folder holds the
    # installer, alone, and is its working folder.
    installed=$(find "$TMPDIR" -name demo-setup.sh)
    own=$(dirname "$installed")
    [ "$(dirname "$own")" = "$TMPDIR/updater-$(id -u)" ] || fail "downloaded to $installed"
    [ "$(stat -c %a "$own")" = 700 ] || fail "the run's folder $own is open to others"
    [ "$(ls -A "$own")" = demo-setup.sh ] || fail "beside the installer: $(ls -A "$own")"
    expected="demo installer 3.1 started
  working folder: $own
  argument: /S
  argument: two words
  argument: a;touch
  argument: $work/injected"
    [ "$(sed 's/ (pid [0-9]*)//' "$work/installer.log")" = "$expected" ] ||
      fail "installer record: $(cat "$work/installer.log" 2>/dev/null)"
    [ ! -e "$work/injected" ] || fail "a parameter was run as a command"
    ;;
  UnreachableSiteInRussian)
    use_system_locale ru_RU.UTF-8
    ip link set lo up  # nothing listens on port 80
    start_display
    ends_after_error_box "$artifacts/updater-error-ru.png" "Обновление программы"
    ;;
  VersionNotNewer)
    # The site offers nothing newer than the stub's "0.0": a box says so, and the program ends.
    use_system_locale de_DE.UTF-8
    "$scripts/demo_site.sh" "$work" "$keys" 0.0
    start_site "$work/site" "$work/site.log"
    start_display
    ends_after_box "Software-Aktualisierung" "$artifacts/updater-no-update-de.png" 4
    grep -q version.html "$work/site.log" || fail "the page was never asked for"
    ! grep -q demo-setup "$work/site.log" || fail "a version that is not newer was downloaded"
    [ ! -e "$work/installer.log" ] || fail "the installer ran"
    ;;
  CannotStore)
    # The temporary folder's disk fills up during the download: a box says the update could
    # not be saved, and nothing of it stays.
    use_system_locale fr_FR.UTF-8
    DEMO_INSTALLER_KIB=1024 "$scripts/demo_site.sh" "$work" "$keys" 3.1
    start_site "$work/site" "$work/site.log"
    mount -t tmpfs -o size=256k tmpfs "$TMPDIR"
    start_display
    ends_after_box "Mise à jour logicielle" "$artifacts/updater-cannot-store-fr.png" 5
    grep -q 'GET /download/demo-setup.sh' "$work/site.log" || fail "the installer was never fetched"
    [ ! -e "$work/installer.log" ] || fail "the installer ran"
    left=$(find "$TMPDIR/updater-$(id -u)" -mindepth 1)
    [ -z "$left" ] || fail "left in the temporary folder: $left"
    ;;
  RefusedInstaller)
    # One byte of the signed installer changed: it is never started, a box says so, and
    # nothing of it stays in the temporary folder, not even the run's folder.
    use_system_locale en_US.UTF-8
    "$scripts/demo_site.sh" "$work" "$keys" 3.1
    sed -i 's/installs nothing/installs nothinG/' "$work/site/download/demo-setup.sh"
    start_site "$work/site" "$work/site.log"
    start_display
    ends_after_box "Update software" "$artifacts/updater-refused.png" 6
    grep -q 'GET /download/demo-setup.sh' "$work/site.log" || fail "the installer was never fetched"
    sleep 1
    [ ! -e "$work/installer.log" ] || fail "the tampered installer ran"
    left=$(find "$TMPDIR/updater-$(id -u)" -mindepth 1)
    [ -z "$left" ] || fail "left in the temporary folder: $left"
    ;;
  CommandLine)
    # Answered without a display and without a request: the version with the site and the
    # test root as OpenSSL describes it; the help; any other argument refused with the help.
    ip link set lo up
    start_site "$work" "$work/site.log"
    "$copy" --version >"$work/version.txt" || fail "--version gave $?"
    subject=$(openssl x509 -in "$work/root.pem" -noout -subject -nameopt oneline,-esc_msb)
    fingerprint=$(openssl x509 -in "$work/root.pem" -noout -fingerprint -sha256)
    expected="updater 1.21
Site: http://127.0.0.1/download/version.html
Trusted certificates:
  ${subject#subject=}
    SHA-256 ${fingerprint#*=}"
    [ "$(cat "$work/version.txt")" = "$expected" ] || fail "--version printed: $(cat "$work/version.txt")"
    "$copy" --help >"$work/help.txt" || fail "--help gave $?"
    grep -q '^Usage: updater \[--help | --version\]$' "$work/help.txt" || fail "--help printed: $(cat "$work/help.txt")"
    grep -q 'It takes no other arguments' "$work/help.txt" || fail "--help does not say it takes no arguments"
    for arguments in --bogus "--help --version" "http://example.com/"; do
      status=0
      # shellcheck disable=SC2086
      "$copy" $arguments >"$work/out.txt" 2>"$work/refused.txt" || status=$?
      [ "$status" -eq 2 ] || fail "$arguments gave exit status $status"
      [ ! -s "$work/out.txt" ] || fail "$arguments printed to standard output"
      [ "$(tail -n +3 "$work/refused.txt")" = "$(cat "$work/help.txt")" ] || fail "$arguments was refused with: $(cat "$work/refused.txt")"
    done
    [ ! -s "$work/site.log" ] || fail "the site was asked: $(cat "$work/site.log")"
    ;;
  VerifyFromACopy)
    printf '#!/bin/sh\nexit 0\n' >"$work/setup.sh"
    "$scripts/sign_appended.py" "$work/setup.sh" "$work/signed-setup.sh" \
      --signer "$keys/publisher.pem" --key "$keys/publisher.key"
    "$copy" verify --trust-store "$keys/publisher.pem" "$work/signed-setup.sh" >"$work/verify.json" ||
      fail "a signed file did not pass: $(cat "$work/verify.json")"
    grep -q '"valid": *true' "$work/verify.json" || fail "verify printed $(cat "$work/verify.json")"
    ;;
  FocusWithheld)
    # The window never becomes the focused one, yet the check starts after it has shown.
    use_system_locale en_US.UTF-8
    "$scripts/demo_site.sh" "$work" "$keys" 0.0
    start_site "$work/site" "$work/site.log"
    start_display
    "$window_manager" >"$work/wm.log" &
    wm_pid=$!
    for _ in $(seq 100); do grep -q ready "$work/wm.log" && break; sleep 0.05; done
    grep -q ready "$work/wm.log" || fail "the window manager did not start"
    "$copy" &
    pid=$!
    wait_for_window "Update software" 10 || fail "no window"
    wait_for_request version.html || fail "the check never started"
    window=$(xdotool search --onlyvisible --name '^Update software$' | head -n 1)
    [ "$(xdotool getwindowfocus 2>/dev/null || true)" != "$window" ] || fail "the window got the focus after all"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ;;
  LockedGenuine)
    # The site as the publisher made it: the page and its signature are read, the installer
    # starts. --version names the locks.
    start_site "$work/site" "$work/site.log"
    start_display
    shows_window_and_ends "$artifacts/updater-locked-window.png"
    [ "$status" -eq 0 ] || fail "exit status $status"
    for _ in $(seq 100); do [ -s "$work/installer.log" ] && break; sleep 0.05; done
    grep -q '^demo installer 3.1 started' "$work/installer.log" || fail "installer record: $(cat "$work/installer.log" 2>/dev/null)"
    grep -q 'GET /download/version.html.sig HTTP/1.0" 200' "$work/site.log" || fail "the signature was not read"
    "$copy" --version >"$work/version.txt" || fail "--version gave $?"
    expected="Pages: read only with a valid signature (PAGE.sig) and the installer's SHA-256
Signed after: 2025-01-01T00:00:00Z
Minimum version: 1.0"
    [ "$(sed -n 3,5p "$work/version.txt")" = "$expected" ] || fail "--version printed: $(cat "$work/version.txt")"
    grep -q '^Trusted certificates:$' "$work/version.txt" || fail "--version printed: $(cat "$work/version.txt")"
    ;;
  LockedOldPageOldInstaller)
    # The network serves the release before, page and installer as the publisher signed them
    # then. OpenSSL finds the page's signature good; its signing time is before the floor.
    cp "$work/old/version.html" "$work/old/version.html.sig" "$work/old/demo-setup.sh" "$work/site/download/"
    openssl cms -verify -binary -inform DER -in "$page.sig" -content "$page" -CAfile "$work/root.pem" -purpose any \
      -out /dev/null 2>/dev/null || fail "the old page's signature is not good to begin with"
    page_refused "$artifacts/updater-locked-old-page.png"
    ;;
  LockedCurrentPageOldInstaller)
    # The current page, with the old installer (signed and timestamped as well) in place of
    # the one it names.
    cp "$work/old/demo-setup.sh" "$work/site/download/demo-setup.sh"
    installer_refused "$artifacts/updater-locked-old-installer.png"
    ;;
  LockedInstallerWithoutTimestamp)
    # A page the publisher signed names an installer signed without a timestamp: no trusted
    # signing time, so the floor refuses it.
    cp "$work/unstamped.sh" "$work/site/download/demo-setup.sh"
    sed -i '/zuSHA256/d' "$page"
    name_installer "$page" "$work/site/download/demo-setup.sh"
    sign_page "$page" "$keys"
    installer_refused "$artifacts/updater-locked-unstamped.png"
    ;;
  LockedAlteredParameters)
    # The signed page with the parameters the installer is to run with changed.
    sed -i 's|"zuRunParameters" CONTENT="[^"]*"|"zuRunParameters" CONTENT="--mode unattended --with-extras"|' "$page"
    page_refused "$artifacts/updater-locked-altered-parameters.png"
    grep -q 'GET /download/version.html.sig' "$work/site.log" || fail "the signature was never asked for"
    ;;
  LockedAlteredRedirection)
    # The signed page, changed to send the check on to a page the network serves itself.
    mkdir -p "$work/site/elsewhere"
    cp "$page" "$page.sig" "$work/site/elsewhere/"
    sed -i 's|</head>|<META NAME="zuRedirection" CONTENT="http://127.0.0.1/elsewhere/version.html">\n</head>|' "$page"
    page_refused "$artifacts/updater-locked-altered-redirection.png"
    ! grep -q 'GET /elsewhere' "$work/site.log" || fail "the redirection was followed"
    ;;
  LockedSignatureRemoved)
    rm "$page.sig"
    page_refused "$artifacts/updater-locked-signature-removed.png"
    grep -q 'GET /download/version.html.sig HTTP/1.0" 404' "$work/site.log" || fail "the signature was never asked for"
    ;;
  LockedUnsignedPageInChain)
    # A signed page sends the check on to the current page, served without its signature.
    mv "$page" "$work/site/download/next.html"
    rm "$page.sig"
    cat >"$page" <<'PAGE'
<html><head><META NAME="zuRedirection" CONTENT="http://127.0.0.1/download/next.html"></head></html>
PAGE
    sign_page "$page" "$keys"
    page_refused "$artifacts/updater-locked-unsigned-in-chain.png"
    grep -q 'GET /download/next.html.sig HTTP/1.0" 404' "$work/site.log" || fail "the second page's signature was never asked for"
    ;;
  LockedVersionBelowFloor)
    # A page the publisher signed offers 0.9, newer than the stub's 0.0 but below its 1.0.
    sed -i 's/"zuVersion" CONTENT="3.1"/"zuVersion" CONTENT="0.9"/' "$page"
    sign_page "$page" "$keys"
    start_site "$work/site" "$work/site.log"
    start_display
    ends_after_box "Update software" "$artifacts/updater-locked-below-floor.png" 4
    grep -q 'GET /download/version.html.sig HTTP/1.0" 200' "$work/site.log" || fail "the signature was not read"
    ! grep -q 'GET /download/demo-setup' "$work/site.log" || fail "the installer was fetched"
    nothing_started
    ;;
  *) fail "unknown scenario $scenario" ;;
esac
echo "PASSED: $scenario"
