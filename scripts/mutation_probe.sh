#!/usr/bin/env bash
# mutation_probe.sh [BUILD_DIR [NAME_REGEX]]: do the tests notice when the security-critical
# code breaks?
# Puts one one-line fault at a time into the signature check, the start of an installer,
# the transfer, the system's proxy, the temporary folder, the text and version rules, the
# system's language and the dialog's browser; rebuilds the tests that guard
# that code, runs them and puts the line back. A fault that no test notices is reported as SURVIVED. Slow (one
# rebuild a fault) and run by hand, not in CI; the tree is restored on any exit. NAME_REGEX
# runs only the faults whose names it matches.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
only=${2:-}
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

# The tests that guard each area of the code, and the test programs that hold them.
declare -A targets=(
  [trust]="trust_tests"
  [launch]="engine_tests shell_tests"
  [transfer]="engine_tests inet_tests inet_transfer_tests"
  [proxy]="cli_tests updater_inet_curl"
  [files]="sys_tests engine_tests"
  [text]="sys_tests rules_tests engine_tests"
  [dialog]="dialog_tests updater_webkit"
)
declare -A tests=(
  [trust]='^(Trust|DefaultTrustStore)'
  [launch]='^(LaunchTest|Cases/InstallerNotStarted|LocalUserTest|StartExecutable|DefaultHandler)'
  [transfer]='^(EngineTest|Request|ContentLength|Body|Redirection|Authentication|HostileServer|ReceiveFloor|SplitURL|HostName)'
  [proxy]='^SystemProxy'
  [files]='^(Files|LocalUserTest|EngineTest)'
  [text]='^(Text|VersionRules|Locale|EngineTest)'
  [dialog]='^BrowserOnScreen'
)
all_targets=$(echo "${targets[@]}" | tr ' ' '\n' | sort -u | tr '\n' ' ')
all_tests=$(IFS='|'; echo "${tests[*]}")

# fault AREA NAME FILE ORIGINAL REPLACEMENT: one probe, guarded by the tests of AREA.
# ORIGINAL must occur exactly once in FILE; a fault whose line has changed is reported, not
# guessed at.
fault() {
  local area=$1 name=$2 file=$3 original=$4 replacement=$5 status=0
  [[ $name =~ $only ]] || return 0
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
  run_tests "${targets[$area]}" "${tests[$area]}" || status=$?
  restore
  case $status in
    0) survived=$((survived + 1)); results+=("SURVIVED  $name") ;;
    2) results+=("NO BUILD  $name (see the fault)") ;;
    *) caught=$((caught + 1))
       results+=("caught    $name: $(grep -oE '[0-9]+ tests failed out of [0-9]+' "$work/test.log" || echo failed)") ;;
  esac
  echo "${results[-1]}"
}

echo "checking that the selected tests pass before any fault"
run_tests "$all_targets" "$all_tests" ||
  { echo "the tests fail without a fault; see $build/Testing/Temporary/LastTest.log" >&2; exit 1; }

fault trust "two signers accepted" platform/trust/signature_check.cpp \
  'sk_PKCS7_SIGNER_INFO_num(Signers) != 1' 'sk_PKCS7_SIGNER_INFO_num(Signers) < 1'
fault trust "signed content type not checked" platform/trust/signature_check.cpp \
  'if (!ContentTypeAttributeMatches(' 'if (false && !ContentTypeAttributeMatches('
fault trust "chain error ignored" platform/trust/signature_check.cpp \
  'if (Chain.Error != X509_V_OK) return' 'if (false) return'
fault trust "code-signing usage not checked" platform/trust/signature_check.cpp \
  'if (!ChainAllowsUsage(Chain.Chain.get(), NID_code_sign))' 'if (false)'
fault trust "unsigned attribute of any type accepted" platform/trust/signature_extras.cpp \
  'if (Kind == TAttribute::Other) return "unsigned attribute not allowed";' 'if (Kind == TAttribute::Other) continue;'
fault trust "certificate of no chain accepted" platform/trust/signature_extras.cpp \
  'if (!Holds(Accepted, sk_X509_value(Certificates, Index))) return' 'if (false) return'
fault trust "revocation list accepted" platform/trust/signature_extras.cpp \
  'if (sk_X509_CRL_num(SignedData->d.sign->crl) > 0)' 'if (false)'
fault trust "unsigned attribute of a timestamp token accepted" platform/trust/signature_extras.cpp \
  'if (Part == TPart::TimestampToken && sk_X509_ATTRIBUTE_num(Attributes) > 0)' 'if (false)'
fault trust "second timestamp accepted" platform/trust/signature_extras.cpp \
  'if (std::ranges::find(Seen, Kind) != Seen.end() || Count < 1 ||' 'if (Count < 1 ||'
fault trust "root above a partial anchor refused" platform/trust/signature_extras.cpp \
  'if (!Accepted.empty()) AddPathAbove(' 'if (false) AddPathAbove('
fault trust "oversized appended signature read" platform/trust/appended_signature.cpp \
  'if (SignatureSize > MaxSignatureSize)' 'if (false)'
fault trust "misaligned certificate table accepted" platform/trust/authenticode.cpp \
  'if (Layout.TableOffset % CertificateAlignment != 0)' 'if (false)'
fault trust "image or package digest not compared" platform/trust/authenticode.cpp \
  'if (!std::ranges::equal(std::span<const unsigned char>(Digest, DigestSize), Signed->Value))' 'if (false)'
fault trust "package: free sector with data accepted" platform/trust/compound_file.cpp \
  'if (!IsZero(SectorOffset(static_cast<std::uint32_t>(Sector)), (End - Sector) * FSectorSize, Zero))' 'if (false)'
fault trust "package: bytes after a stream's end accepted" platform/trust/compound_file.cpp \
  'return Zero ? nullptr : OutsideTheStreams;' 'return nullptr;'
fault trust "package: entry outside the tree accepted" platform/trust/compound_file.cpp \
  'if (!FEntryReached[Id] && !IsFreeEntry(' 'if (false && !IsFreeEntry('
fault trust "package: tree out of order accepted" platform/trust/compound_file.cpp \
  'if (Order > 0) return OutOfOrder;' ''
fault trust "package: two entries with one name accepted" platform/trust/compound_file.cpp \
  'if (Order == 0) return SameName;' ''
fault trust "package: data after the last sector accepted" platform/trust/compound_file.cpp \
  'return AfterThePackage;' 'return nullptr;'
fault trust "package: sector of two chains accepted" platform/trust/compound_file.cpp \
  'if (FSectorUsed[Sector]) return UsedTwice;  // a loop, too' ''
fault trust "package: mini sector of two chains accepted" platform/trust/compound_file.cpp \
  'if (FMiniSectorUsed[Sector]) return UsedTwice;' ''
fault trust "package: signature stream in a storage accepted" platform/trust/msi_signature.cpp \
  'if (!AtRoot) {' 'if (false) {'
fault trust "package: extended signature ignored" platform/trust/msi_signature.cpp \
  'if (AtRoot && IsNamed(Entry, ExtendedSignatureName)) {' 'if (false) {'
fault trust "package: bytes after the signature accepted" platform/trust/msi_signature.cpp \
  'if (*Size != Der.size()) {' 'if (false) {'
fault trust "any certificate under the anchors time-stamps" platform/trust/timestamp.cpp \
  'return Chain.Error == X509_V_OK && ChainAllowsUsage(Chain.Chain.get(), NID_time_stamp);' \
  'return Chain.Error == X509_V_OK;'
fault trust "time-stamping authority checked at the present time" platform/trust/timestamp.cpp \
  'TChainCheck Chain = VerifyChain(Signer, Intermediates, Anchors, At);' \
  'TChainCheck Chain = VerifyChain(Signer, Intermediates, Anchors, std::time(nullptr));'
fault trust "time-stamp token of another signature" platform/trust/timestamp.cpp \
  'if (!DigestMatches(TS_MSG_IMPRINT_get_algo(Imprint), TS_MSG_IMPRINT_get_msg(Imprint), Stamped->enc_digest))' \
  'if (false)'
fault trust "time-stamp token's signature not verified" platform/trust/timestamp.cpp \
  'VerifySignerInfo(Token.get(), TokenSigner, TokenCertificate, FeedBytes(TstInfo->data, TstInfo->length)) !=' \
  'false && VerifySignerInfo(Token.get(), TokenSigner, TokenCertificate, FeedBytes(TstInfo->data, TstInfo->length)) !='
fault trust "signing time not reported" platform/trust/signature_check.cpp 'Result.SignedAt = SignedAt;' ''
fault trust "counter-signature not verified" platform/trust/timestamp.cpp \
  'if (VerifySignerInfo(SignedData, Counter.get(), CounterCertificate, FeedBytes(Value->data, Value->length)) !=' \
  'if (false && VerifySignerInfo(SignedData, Counter.get(), CounterCertificate, FeedBytes(Value->data, Value->length)) !='
fault trust "SHA-1 time-stamp token signer accepted" platform/trust/timestamp.cpp \
  'if (!IsAcceptedDigest(OBJ_obj2nid(TokenSigner->digest_alg->algorithm))) return std::nullopt;' ''
fault trust "SHA-1 time-stamp imprint accepted" platform/trust/timestamp.cpp \
  'if (Object == nullptr || !IsAcceptedDigest(OBJ_obj2nid(Object))) return false;' 'if (Object == nullptr) return false;'
fault trust "SHA-1 counter-signature accepted" platform/trust/timestamp.cpp \
  '      !IsAcceptedDigest(OBJ_obj2nid(Counter->digest_alg->algorithm)) ||' ''
fault trust "content digest not compared" platform/trust/signer_info.cpp \
  'return DigestFailed ? TSignatureCheck::DigestMismatch' 'return DigestFailed ? TSignatureCheck::Valid'
fault trust "page: signature carrying content accepted" platform/trust/detached_signature.cpp \
  'if (!PKCS7_get_detached(SignedData)) return' 'if (false) return'
fault trust "page: signed content of another type accepted" platform/trust/detached_signature.cpp \
  'if (OBJ_obj2nid(SignedData->d.sign->contents->type) != NID_pkcs7_data) return' 'if (false) return'
fault trust "page: oversized signature read" platform/trust/detached_signature.cpp \
  'if (Signature.size() > MaxSignatureSize) return' 'if (false) return'
fault trust "page: checked against the anchors of files" platform/trust/trust_openssl.cpp \
  'CurrentPageTrustAnchors(Result.Reason)' 'CurrentTrustAnchors(Result.Reason)'
fault trust "page: signing time not reported" platform/trust/trust_openssl.cpp \
  'if (!Result.SignedAt) Result.SignedAt = SignedSigningTime(Signer);' ''
fault trust "page: signing time preferred to the timestamp" platform/trust/trust_openssl.cpp \
  'if (!Result.SignedAt) Result.SignedAt = SignedSigningTime(Signer);' 'Result.SignedAt = SignedSigningTime(Signer);'

fault launch "refused start not reported" webupdate/zuDownload.cpp 'DoCannotExecute();' ''
fault launch "installer started in this process's folder" webupdate/zuDownload.cpp \
  'sys::FolderOf(FFileName), shell::ShowNormal' 'u"", shell::ShowNormal'
fault launch "refused file removed before the host hears of it" webupdate/zuDownload.cpp \
  'DoCannotExecute();' 'DiscardDownload(); DoCannotExecute();'
fault launch "unsigned tail of a script run" platform/shell/file_to_start_posix.cpp \
  'if (Length < FSize && ftruncate(' 'if (false && ftruncate('
fault launch "a file that is not the user's alone started" platform/shell/file_to_start_posix.cpp \
  'if (!IsOwnUnsharedFile(Info)) {' 'if (false) {'
fault launch "the original started, not the tested copy" platform/shell/file_to_start_posix.cpp \
  'FTested = FIsCopy ? PrivateCopy(sys::Fd(Opened), FSize) : std::move(Opened);' 'FTested = std::move(Opened);'

fault transfer "credentials sent to another site" webupdate/zuTransfer.cpp 'OwnSite ? UserName : u""' 'UserName'
fault transfer "credentials sent to a host whose name begins like the site's" webupdate/zuTransfer.cpp \
  'const bool OwnSite = SameHostName(Host, InfoHost);' 'const bool OwnSite = Host.starts_with(InfoHost);'
fault transfer "credentials withheld from the site in other letter case" webupdate/zuTransfer.cpp \
  'const bool OwnSite = SameHostName(Host, InfoHost);' 'const bool OwnSite = Host == InfoHost;'
fault transfer "redirection's credentials to a host whose name begins like the server's" platform/inet/host_name.cpp \
  'if (Host.size() != Other.size()) return false;' 'if (Host.size() > Other.size()) return false;'
fault transfer "host names folded beyond ASCII letters" platform/inet/host_name.cpp \
  'if (LowerAscii(Host[I]) != LowerAscii(Other[I])) return false;' \
  'if ((Host[I] | 0x20) != (Other[I] | 0x20)) return false;'
fault transfer "credentials follow a redirection" platform/inet/inet_curl_transfer.cpp \
  'Set(CURLOPT_UNRESTRICTED_AUTH, 0L);' 'Set(CURLOPT_UNRESTRICTED_AUTH, 1L);'
fault transfer "redirection to other protocols" platform/inet/inet_curl_transfer.cpp \
  'AllowedProtocols = "http,https";' 'AllowedProtocols = "http,https,file,ftp";'
fault transfer "one redirection more followed" platform/inet/inet_curl_transfer.cpp \
  'MaxRedirections = 10;' 'MaxRedirections = 11;'
fault transfer "bytes beyond the announced length written" webupdate/zuTransfer.cpp \
  'if (File && ReceivedBeyondAnnounced(FFileSize, FDownloadedSize + FDownloadSize)) {' 'if (false) {'
fault transfer "body framed only at a plain decimal length" platform/inet/inet_curl_transfer.cpp \
  'if (!sys::TryReadInteger(Text, Length) || Length < 0)' \
  'if (Text.find_first_not_of(u"0123456789") != Text.npos || !sys::TryReadInteger(Text, Length))'
fault transfer "a transfer coding merely naming chunked undone" platform/inet/response_headers.cpp \
  'if (!SameName(Coding, "chunked")) return false;' 'if (Coding.find("chunked") == Coding.npos) return false;'
fault transfer "receive floor never ends a transfer" platform/inet/inet_curl_transfer.cpp \
  '} else if (FFloor.Below()) {' '} else if (false) {'

fault proxy "the desktop's SOCKS proxy given names resolved here" platform/inet/inet_curl_proxy.cpp \
  'if (Scheme == "socks") return "socks5h" + std::string(Proxy.substr(SchemeEnd));' \
  'if (Scheme == "socks") return "socks5" + std::string(Proxy.substr(SchemeEnd));'
fault proxy "a SOCKS 4a proxy passed by" platform/inet/inet_curl_proxy.cpp \
  '{"http", "https", "socks4", "socks4a", "socks5", "socks5h"}' '{"http", "https", "socks4", "socks5", "socks5h"}'

fault files "temporary folder open to others" platform/sys/files_posix.cpp '(Info.st_mode & 077) == 0;' 'true;'
fault files "no fresh private folder when the usual name is taken" platform/sys/files_posix.cpp \
  'Fresh = MakeFreshFolder(Folder + "-XXXXXX");' 'Fresh.clear();'
# O_TRUNC for O_EXCL alone differs only between the removal and the creation; this is the
# plain open that truncates and writes whatever holds the name.
fault files "download written through what holds its name" platform/sys/files_posix.cpp \
  'if (Creation == ReplaceExisting && unlink(Name.c_str()) != 0 && errno != ENOENT)' \
  'if ((FHandle = TFileHandle(::open(Name.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC)))) return; if (false)'
fault files "opening for reading waits on a pipe" platform/sys/files_posix.cpp \
  'O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC' 'O_RDONLY | O_NOFOLLOW | O_CLOEXEC'
fault files "no file path not reported" webupdate/zuDownload.cpp 'if (FFileName.empty()) {' 'if (false) {'
fault files "download straight into the shared temporary folder" webupdate/zuDownload.cpp \
  'return FRunFolder ? FRunFolder.Path() + Name : std::u16string{};' 'return sys::TempFolderPath() + Name;'
fault files "refused or failed download kept" webupdate/zuDownload.cpp 'if (FCreatedFile) sys::RemoveFile(FFileName);' ''
fault files "a file the download never wrote removed" webupdate/zuDownload.cpp \
  'if (FCreatedFile) sys::RemoveFile(FFileName);' 'sys::RemoveFile(FFileName);'
fault files "emptied run folder kept" platform/sys/files.cpp 'if (!FPath.empty()) RemoveEmptyFolder(FPath);' ''
fault files "a download that cannot be stored told to nobody" webupdate/zuTransfer.cpp 'DoCannotStore();' ''

fault text "ANSI code page fixed" platform/sys/codepage_posix.cpp \
  'AppendAnsiText(Text, Bytes, Count, GetACP());' 'AppendAnsiText(Text, Bytes, Count, 1251);'
fault text "host names compared with Unicode case folding" webupdate/zuTextRules.cpp \
  'return std::equal(A.begin(), A.end(), B.begin(), B.end(),' \
  'return sys::SameTextIgnoreCase(A, B) || std::equal(A.begin(), A.end(), B.begin(), B.end(),'
fault text "a later version component outweighs an earlier one" webupdate/zuVersionRules.cpp \
  'if (Offered != Local) return Offered > Local;' 'if (Offered > Local) return true;'
fault text "the language only from /etc/default/locale" platform/sys/locale_posix.cpp \
  'for (const char* Path : {"/etc/default/locale", "/etc/locale.conf"}) {' 'for (const char* Path : {"/etc/default/locale"}) {'
fault text "a settings file without a locale decides the language" platform/sys/locale_posix.cpp \
  '    if (!Locale.empty()) return Locale;' '    return Locale;'

fault dialog "page scripts run in the information dialog" platform/ui/gtk/webkit/web_view_module.cpp \
  'webkit_settings_set_enable_javascript(Settings, FALSE);' 'webkit_settings_set_enable_javascript(Settings, TRUE);'
fault dialog "the page parsed outside WebKit's sandbox" platform/ui/gtk/webkit/web_view_module.cpp \
  'webkit_web_context_set_sandbox_enabled(New, TRUE);' 'webkit_web_context_set_sandbox_enabled(New, FALSE);'

# The build folder again matches the sources.
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $all_targets >/dev/null 2>&1 || true
echo
printf '%s\n' "${results[@]}"
echo "$caught caught, $survived survived"
[ "$caught" -eq "${#results[@]}" ]
