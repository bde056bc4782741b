#!/usr/bin/env bash
# A build without trust anchors is one that trusts whatever the machine's roots vouch for;
# configuring must refuse it unless that is asked for by name, and say what to pass.
# Usage: trust_anchor_settings.sh SOURCE_FOLDER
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
exit $((failures > 0))
