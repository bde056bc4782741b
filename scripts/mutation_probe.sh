#!/usr/bin/env bash
# mutation_probe.sh [BUILD_DIR]: do the tests notice when the security-critical code breaks?
# Puts one one-line fault at a time into the signature check, the start of an installer,
# the transfer and the temporary folder; rebuilds the tests that guard that code, runs them
# and puts the line back. A fault that no test notices is reported as SURVIVED. Slow (one
# rebuild a fault) and run by hand, not in CI; the tree is restored on any exit.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/build.ninja" ] || { echo "no configured build in $build" >&2; exit 2; }

work=$(mktemp -d)
mutated=""
restore() {
  # Written back rather than moved, so that the file is newer than what was built from the
  # fault and the next build compiles it again.
  if [ -n "$mutated" ]; then cat "$work/original" >"$mutated"; mutated=""; fi
}
trap 'restore; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
export TMPDIR=$work

# Window tests in the selection need a display of their own.
source scripts/private_site.sh
trap 'restore; stop_background; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
start_display

caught=0
survived=0
results=()

# run_tests TARGETS REGEX: builds the targets and runs the matching tests; true when all pass.
run_tests() {
  # shellcheck disable=SC2086
  cmake --build "$build" -j2 --target $1 >"$work/build.log" 2>&1 || return 2
  ctest --test-dir "$build" -j2 -R "$2" --timeout 120 >"$work/test.log" 2>&1
}

# fault NAME FILE ORIGINAL REPLACEMENT TARGETS REGEX: one probe. ORIGINAL must occur exactly
# once in FILE; a fault whose line has changed is reported, not guessed at.
fault() {
  local name=$1 file=$2 original=$3 replacement=$4 targets=$5 regex=$6 status=0
  if [ "$(grep -cF -- "$original" "$file" || true)" != 1 ]; then
    results+=("STALE     $name: the line is no longer in $file once")
    return
  fi
  cp "$file" "$work/original"
  mutated=$file
  ORIGINAL=$original REPLACEMENT=$replacement python3 -c '
import os, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
open(path, "w", encoding="utf-8").write(text.replace(os.environ["ORIGINAL"], os.environ["REPLACEMENT"], 1))
' "$file"
  run_tests "$targets" "$regex" || status=$?
  restore
  case $status in
    0) survived=$((survived + 1)); results+=("SURVIVED  $name") ;;
    2) results+=("NO BUILD  $name (see the fault)") ;;
    *) caught=$((caught + 1))
       results+=("caught    $name: $(grep -oE '[0-9]+ tests failed out of [0-9]+' "$work/test.log" || echo failed)") ;;
  esac
  echo "${results[-1]}"
}

trust='trust_tests'
trust_tests='^(Trust|DefaultTrustStore)'
launch='engine_tests shell_tests'
launch_tests='^(LaunchTest|Cases/InstallerNotStarted|StartExecutable|DefaultHandler)'
transfer='engine_tests inet_tests'
transfer_tests='^(EngineTest|Request|Response|Redirection|Authentication|SplitURL)'

echo "checking that the selected tests pass before any fault"
run_tests "$trust $launch $transfer sys_tests" "$trust_tests|$launch_tests|$transfer_tests|^(Files|Text|Locale)" ||
  { echo "the tests fail without a fault; see $build/Testing/Temporary/LastTest.log" >&2; exit 1; }

fault "two signers accepted" platform/trust/signature_check.cpp \
  'sk_PKCS7_SIGNER_INFO_num(Signers) != 1' 'sk_PKCS7_SIGNER_INFO_num(Signers) < 1' "$trust" "$trust_tests"
fault "signed content type not checked" platform/trust/signature_check.cpp \
  'if (!ContentTypeAttributeMatches(' 'if (false && !ContentTypeAttributeMatches(' "$trust" "$trust_tests"
fault "chain error ignored" platform/trust/signature_check.cpp \
  'if (Chain.Error != X509_V_OK) return' 'if (false) return' "$trust" "$trust_tests"
fault "code-signing usage not checked" platform/trust/signature_check.cpp \
  'if (!ChainAllowsUsage(Chain.Chain.get(), NID_code_sign))' 'if (false)' "$trust" "$trust_tests"
fault "oversized appended signature read" platform/trust/appended_signature.cpp \
  'if (SignatureSize > MaxSignatureSize)' 'if (false)' "$trust" "$trust_tests"
fault "misaligned certificate table accepted" platform/trust/authenticode.cpp \
  'if (Layout.TableOffset % CertificateAlignment != 0)' 'if (false)' "$trust" "$trust_tests"
fault "image digest not compared" platform/trust/authenticode.cpp \
  'if (!std::ranges::equal(Digest, Signed->Value))' 'if (false)' "$trust" "$trust_tests"
fault "refused start not reported" webupdate/zuDownload.cpp \
  'if (static_cast<std::uintptr_t>(Result) <= 32) DoCannotExecute();' '' "$launch" "$launch_tests"
fault "unsigned tail of a script run" platform/shell/shell_posix.cpp \
  'if (VerifiedFd >= 0 && VerifiedLength <' 'if (false && VerifiedLength <' "$launch" "$launch_tests"
fault "credentials sent to another site" webupdate/zuTransfer.cpp \
  'OwnSite ? UserName : u""' 'UserName' "$transfer" "$transfer_tests"
fault "credentials follow a redirection" platform/inet/inet_curl_transfer.cpp \
  'Set(CURLOPT_UNRESTRICTED_AUTH, 0L);' 'Set(CURLOPT_UNRESTRICTED_AUTH, 1L);' "$transfer" "$transfer_tests"
fault "redirection to other protocols" platform/inet/inet_curl_transfer.cpp \
  'AllowedProtocols = "http,https";' 'AllowedProtocols = "http,https,file,ftp";' "$transfer" "$transfer_tests"
fault "one redirection more followed" platform/inet/inet_curl_transfer.cpp \
  'MaxRedirections = 10;' 'MaxRedirections = 11;' "$transfer" "$transfer_tests"
fault "temporary folder open to others" platform/sys/files_posix.cpp \
  '(Info.st_mode & 077) == 0;' 'true;' "sys_tests engine_tests" '^(Files|EngineTest|Download)'
fault "ANSI code page fixed" platform/sys/codepage_posix.cpp \
  'AppendAnsiText(Text, Bytes, Count, GetACP());' 'AppendAnsiText(Text, Bytes, Count, 1251);' \
  "sys_tests engine_tests" '^(Text|Locale|EngineTest)'

# The build folder again matches the sources.
cmake --build "$build" -j2 --target $trust $launch $transfer sys_tests >/dev/null 2>&1 || true
echo
printf '%s\n' "${results[@]}"
echo "$caught caught, $survived survived"
[ "$survived" -eq 0 ]
