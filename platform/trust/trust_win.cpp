// The signature test on Windows, for Windows executables and installer packages, and a
// file's SHA-256 digest. What the system leaves unchecked comes first (a certificate table's
// junk; a package's structure and digest, read by our own reader); then WinVerifyTrust
// checks the file's Authenticode signature and digest; then the signer is judged as a page's
// signer is (signer_check_win.h): its chain built again by a chain engine of our own whose
// only roots are our anchors, with the code-signing usage asked for, and judged by the
// Authenticode chain policy; its timestamps judged by us the same way. WinVerifyTrust's own
// chain check is not enough: it trusts every root of the machine, and some implementations
// (Wine's) pass untrusted, expired and wrong-usage signers.

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/sys/files.h"
#include "platform/trust/compound_file.h"
#include "platform/trust/crypt_message_win.h"
#include "platform/trust/digest_win.h"
#include "platform/trust/file_reader.h"
#include "platform/trust/little_endian.h"
#include "platform/trust/package_digest_win.h"
#include "platform/trust/portable_executable.h"
#include "platform/trust/signer_check_win.h"
#include "platform/trust/trust.h"
#include "platform/trust/trust_anchors_win.h"

namespace trust {

namespace {

// WinVerifyTrust's state, released once the result has been read.
class TVerification {
 public:
  explicit TVerification(HANDLE File, const std::wstring& Path) {
    FFile.cbStruct = sizeof FFile;
    FFile.pcwszFilePath = Path.c_str();
    FFile.hFile = File;
    FData.cbStruct = sizeof FData;
    FData.dwUIChoice = WTD_UI_NONE;
    FData.fdwRevocationChecks = WTD_REVOKE_NONE;
    FData.dwUnionChoice = WTD_CHOICE_FILE;
    FData.pFile = &FFile;
    FData.dwStateAction = WTD_STATEACTION_VERIFY;
    FData.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    FStatus = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &FAction, &FData);
  }
  TVerification(const TVerification&) = delete;
  TVerification& operator=(const TVerification&) = delete;
  ~TVerification() {
    FData.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &FAction, &FData);
  }

  LONG Status() const { return FStatus; }
  // The signature as the system decoded it.
  HCRYPTMSG Message() const {
    CRYPT_PROVIDER_DATA* Provider = WTHelperProvDataFromStateData(FData.hWVTStateData);
    return Provider != nullptr ? Provider->hMsg : nullptr;
  }
  CRYPT_PROVIDER_SGNR* Signer() const {
    CRYPT_PROVIDER_DATA* Provider = WTHelperProvDataFromStateData(FData.hWVTStateData);
    return Provider != nullptr ? WTHelperGetProvSignerFromChain(Provider, 0, FALSE, 0) : nullptr;
  }

 private:
  GUID FAction = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO FFile{};
  WINTRUST_DATA FData{};
  LONG FStatus = 0;
};

// What WinVerifyTrust's answer says of the signature itself; empty when the signature and
// the digest are good, whatever it thought of the signer's chain, which is judged below.
const char* SignatureProblem(LONG Status) {
  switch (Status) {
    case ERROR_SUCCESS:
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_UNTRUSTEDTESTROOT:
    case CERT_E_CHAINING:
    case CERT_E_EXPIRED:
    case CERT_E_WRONG_USAGE:
    case TRUST_E_BASIC_CONSTRAINTS:
    case CERT_E_UNTRUSTEDCA:
      return "";
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
      return "no signature";
    case TRUST_E_BAD_DIGEST:
      return "image digest mismatch";
    default:
      return "signature invalid";
  }
}

// The signature must be the certificate table's one entry, a PKCS#7 signature, followed by
// nothing but its alignment (fewer than 8 bytes, all zero): bytes there are covered by no
// digest, and a file that carries them is not the file that was signed. WinVerifyTrust lets
// them pass (and Wine's fails on an entry of another type), so this comes first.
const char* TableProblem(const TFileReader& File) {
  const std::optional<std::uint64_t> PeOffset = PeHeaderOffset(File);
  unsigned char Header[24 + 2];
  if (!PeOffset || !File.Read(*PeOffset, sizeof Header, Header)) return "malformed PE header";
  const std::uint16_t Magic = Le16(Header + 24);
  const std::uint64_t Directories = *PeOffset + 24 + (Magic == 0x20B ? 112 : 96);
  unsigned char Security[8];
  if (!File.Read(Directories + 4 * 8, sizeof Security, Security)) return "malformed PE header";
  const std::uint64_t TableOffset = Le32(Security), TableSize = Le32(Security + 4);
  if (TableOffset == 0 && TableSize == 0) return "no signature";
  // The entry's header (length, revision, type), then the signature's DER header.
  unsigned char Entry[8 + 6];
  if (TableSize < sizeof Entry || !File.Read(TableOffset, sizeof Entry, Entry))
    return "certificate table outside the file";
  if (Le16(Entry + 4) != WIN_CERT_REVISION_2_0) return "unsupported certificate revision";
  if (Le16(Entry + 6) != WIN_CERT_TYPE_PKCS_SIGNED_DATA) return "unsupported certificate type";
  if (Entry[8] != 0x30) return "signature unreadable";
  std::uint64_t Length = Entry[9], HeaderLength = 2;
  if (Length & 0x80) {
    const unsigned Octets = Length & 0x7F;
    if (Octets == 0 || Octets > 4) return "signature unreadable";
    Length = 0;
    for (unsigned I = 0; I < Octets; ++I) Length = (Length << 8) | Entry[10 + I];
    HeaderLength += Octets;
  }
  const std::uint64_t SignatureEnd = TableOffset + 8 + HeaderLength + Length;
  const std::uint64_t TableEnd = TableOffset + TableSize;
  if (SignatureEnd > TableEnd) return "signature unreadable";
  if (TableEnd - SignatureEnd >= 8) return "junk in certificate table";
  unsigned char Padding[8] = {};
  const auto PaddingSize = static_cast<std::size_t>(TableEnd - SignatureEnd);
  if (!File.Read(SignatureEnd, PaddingSize, Padding)) return "certificate table outside the file";
  for (std::size_t I = 0; I < PaddingSize; ++I)
    if (Padding[I] != 0) return "junk in certificate table";
  return "";
}

// The file's position, put back when the test is done.
class TPositionKeeper {
 public:
  explicit TPositionKeeper(HANDLE File) : FFile(File) { SetFilePointerEx(File, {}, &FPosition, FILE_CURRENT); }
  ~TPositionKeeper() { SetFilePointerEx(FFile, FPosition, nullptr, FILE_BEGIN); }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

 private:
  HANDLE FFile;
  LARGE_INTEGER FPosition{};
};

}  // namespace

TTrustResult VerifyFileSignature(const sys::TFileHandle& File) {
  TTrustResult Result;
  const HANDLE Handle = reinterpret_cast<HANDLE>(File.Native());
  const TFileReader Reader(File.Native());
  if (!File || !Reader.IsRegularFile()) {
    Result.Reason = "not a regular file";
    return Result;
  }
  const TPositionKeeper Position(Handle);
  // The handle is what is read; Windows wants the path beside it all the same.
  std::wstring Path(MAX_PATH, L'\0');
  Path.resize(GetFinalPathNameByHandleW(Handle, Path.data(), static_cast<DWORD>(Path.size()), 0));

  // What WinVerifyTrust leaves unchecked, by the kind of file: a Windows executable's
  // certificate table; an installer package's structure and, since Wine's WinVerifyTrust
  // passes packages whose streams were changed after signing, its digest (Windows checks the
  // digest too). Nothing else is started here, so nothing else passes.
  const bool IsPackage = !LooksLikePortableExecutable(Reader) && LooksLikeCompoundFile(Reader);
  std::vector<unsigned char> SignedContent;
  if (IsPackage) {
    Result.Reason = PackageDigestProblem(Reader, SignedContent);
  } else if (LooksLikePortableExecutable(Reader)) {
    Result.Reason = TableProblem(Reader);
  } else {
    Result.Reason = "not a Windows executable or installer package";
  }
  if (!Result.Reason.empty()) return Result;
  const TVerification Verification(Handle, Path);
  Result.Reason = SignatureProblem(Verification.Status());
  if (!Result.Reason.empty()) return Result;
  // The signature the system checked must be the one whose digest we compared.
  if (IsPackage && (Verification.Message() == nullptr ||
                    MessageParam(Verification.Message(), CMSG_CONTENT_PARAM) != SignedContent)) {
    Result.Reason = "signature invalid";
    return Result;
  }
  const CRYPT_PROVIDER_SGNR* Signer = Verification.Signer();
  const CRYPT_PROVIDER_CERT* SignerCertificate =
      Signer != nullptr ? WTHelperGetProvCertFromChain(const_cast<CRYPT_PROVIDER_SGNR*>(Signer), 0) : nullptr;
  if (SignerCertificate == nullptr || Signer->psSigner == nullptr) {
    Result.Reason = "signature invalid";
    return Result;
  }
  Result.Signer = SubjectOf(SignerCertificate->pCert);
  if (AcceptedDigest(Signer->psSigner->HashAlgorithm.pszObjId) == nullptr) {
    Result.Reason = "digest algorithm not accepted";
    return Result;
  }
  const HCRYPTMSG Message = Verification.Message();
  if (Message == nullptr) {
    Result.Reason = "signature unreadable";
    return Result;
  }
  const TSignerCheck Checked = CheckSigner(Message, SignerCertificate->pCert, TAnchorsInForce(TAnchorUse::Files));
  if (!Checked.Problem.empty()) {
    Result.Reason = Checked.Problem;
    return Result;
  }
  Result.Valid = true;
  Result.Reason = "valid";
  Result.SignedLength = Reader.Size();
  Result.SignedAt = Checked.StampedAt;
  return Result;
}

std::optional<TSha256> FileSha256(const sys::TFileHandle& File) {
  const TFileReader Reader(File.Native());
  if (!File || !Reader.IsRegularFile()) return std::nullopt;
  const TPositionKeeper Position(reinterpret_cast<HANDLE>(File.Native()));
  THashObject Hash(CALG_SHA_256);
  bool Hashed = Hash.Handle() != 0;
  const bool Read = Reader.Stream(0, Reader.Size(), [&Hash, &Hashed](const unsigned char* Data, std::size_t Count) {
    Hashed = Hashed && Hash.Add({Data, Count});
  });
  TSha256 Digest{};
  if (!Read || !Hashed || !Hash.Finish(Digest)) return std::nullopt;
  return Digest;
}

}  // namespace trust
