#!/usr/bin/env bash
# Settings that would build a program other than the one asked for are refused when the build
# is configured, with a message that says what to pass. A build without trust anchors is one
# that trusts whatever the machine's roots vouch for, unless that is asked for by name; a lock
# whose value the program could not hold, or that a machine's roots would open, is none.
# Usage: refused_settings.sh SOURCE_FOLDER
set -euo pipefail
source_folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'no certificate here\n' >"$work/empty.pem"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=Anchor -keyout /dev/null -out "$work/anchor.pem" 2>/dev/null

failures=0
# expect_refusal TEXT SETTINGS...: configuring with SETTINGS fails and prints TEXT.
expect_refusal() {
  local text=$1
  shift
  if cmake -S "$source_folder" -B "$work/build" -G Ninja -DUPDATER_TESTS=OFF "$@" >"$work/out" 2>&1; then
    echo "configured with $* although it should not" >&2
    failures=$((failures + 1))
  elif ! tr -s ' \n' ' ' <"$work/out" | grep -qF -- "$text"; then
    echo "configuring with $* did not say: $text" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
  rm -rf "$work/build"
}

expect_refusal "pass -DUpdateTrustStore=/path/to/publisher-ca.pem"
expect_refusal "-DUpdateTrustMachineRoots=ON" -DUpdateTrustStore=
expect_refusal "UpdateTrustStore: no certificate in $work/empty.pem" -DUpdateTrustStore="$work/empty.pem"
expect_refusal "UpdateTrustStore and UpdateTrustMachineRoots=ON exclude each other" \
  -DUpdateTrustStore="$work/anchor.pem" -DUpdateTrustMachineRoots=ON
anchor=-DUpdateTrustStore=$work/anchor.pem
expect_refusal "UpdateSignedAfter must be a UTC date or time, YYYY-MM-DD or YYYY-MM-DDThh:mm:ssZ, not '2026-01-01 12:00'" \
  "$anchor" "-DUpdateSignedAfter=2026-01-01 12:00"
expect_refusal "UpdateMinimumVersion may hold letters, digits and . _ + - only" "$anchor" '-DUpdateMinimumVersion=1.0"'
expect_refusal "UpdatePageSigned needs the publisher's own anchors" -DUpdateTrustMachineRoots=ON -DUpdatePageSigned=ON
exit $((failures > 0))
