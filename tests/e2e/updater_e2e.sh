#!/usr/bin/env bash
# updater_e2e.sh SCENARIO UPDATER ROOT_DIR ARTIFACTS: runs the built updater against a site on
# 127.0.0.1 port 80 in a private network (and, for the language, a private view of the
# system's locale settings), in a display of its own.
set -euo pipefail
scenario=$1
updater=$(realpath "$2")
root=$(realpath "$3")
artifacts=$4
scripts=$(realpath "$(dirname "$0")/../../scripts")

if [ "${E2E_INSIDE:-}" != 1 ]; then
  mkdir -p "$artifacts"
  export E2E_INSIDE=1
  exec env -u DISPLAY unshare --net --mount --map-root-user "$0" "$@"
fi

work=$(mktemp -d)
source "$scripts/private_site.sh"
trap 'stop_background; rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
fail() { echo "FAILED: $*" >&2; exit 1; }
keys=$work/keys
"$(dirname "$0")/../support/test_pki.sh" publisher "$keys" "$root"

# The system's interface language as the program reads it, seen only by this test.
use_system_locale() {
  cp -a /etc/default "$work/etc-default"
  echo "LANG=$1" >"$work/etc-default/locale"
  mount --bind "$work/etc-default" /etc/default
}

case $scenario in
  Success)
    use_system_locale en_US.UTF-8
    "$scripts/demo_site.sh" "$work" "$keys" 3.1 "/S 'two words' a;touch $work/injected"
    start_site "$work/site" "$work/site.log"
    start_display
    "$updater" &
    pid=$!
    wait_for_window "Update software" 10 || fail "no window"
    import -window root "$artifacts/updater-window.png"
    status=0
    wait_for_exit "$pid" 60 || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    for _ in $(seq 100); do [ -s "$work/installer.log" ] && break; sleep 0.05; done
    expected="demo installer 3.1 started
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
    "$updater" &
    pid=$!
    wait_for_window "Обновление программы" 10 || fail "no window with the Russian caption"
    wait_for_window "Error" 15 || fail "no error box"
    sleep 0.5
    import -window root "$artifacts/updater-error-ru.png"
    box=$(xdotool search --onlyvisible --name '^Error$' | head -n 1)
    xdotool windowfocus --sync "$box" key --clearmodifiers Return
    status=0
    wait_for_exit "$pid" 20 || status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after OK"
    ;;
  VersionNotNewer)
    use_system_locale de_DE.UTF-8
    "$scripts/demo_site.sh" "$work" "$keys" 0.0
    start_site "$work/site" "$work/site.log"
    start_display
    "$updater" &
    pid=$!
    wait_for_window "Software-Aktualisierung" 10 || fail "no window with the German caption"
    for _ in $(seq 100); do grep -q version.html "$work/site.log" && break; sleep 0.1; done
    grep -q version.html "$work/site.log" || fail "the page was never asked for"
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "the window did not stay"
    ! grep -q demo-setup "$work/site.log" || fail "a version that is not newer was downloaded"
    [ ! -e "$work/installer.log" ] || fail "the installer ran"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ;;
  *) fail "unknown scenario $scenario" ;;
esac
echo "PASSED: $scenario"
