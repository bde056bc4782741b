// The signature test on Windows, for Windows executables and installer packages. What the
// system leaves unchecked comes first (a certificate table's junk; a package's structure
// and digest, read by our own reader); then WinVerifyTrust checks the file's Authenticode
// signature and digest; the signer's chain is then built again by a chain engine of our own
// whose only roots are our anchors, with the code-signing usage asked for, and judged by the
// Authenticode chain policy; its timestamps are judged by us the same way. WinVerifyTrust's
// own chain check is not enough: it trusts every root of the machine, and some
// implementations (Wine's) pass untrusted, expired and wrong-usage signers.

#include <windows.h>
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"
#include "platform/trust/certificate_chain_win.h"
#include "platform/trust/compound_file.h"
#include "platform/trust/crypt_message_win.h"
#include "platform/trust/file_reader.h"
#include "platform/trust/little_endian.h"
#include "platform/trust/package_digest_win.h"
#include "platform/trust/portable_executable.h"
#include "platform/trust/signature_extras_win.h"
#include "platform/trust/timestamp_win.h"
#include "platform/trust/trust.h"

namespace trust {

// The PEM text of the build setting UpdateTrustStore; empty when the setting is.
extern const unsigned char BuiltinTrustStore[];
extern const std::size_t BuiltinTrustStoreSize;

namespace {

// The chain engine's configuration as Windows 8 extended it: dwExclusiveFlags after the
// Windows 7 form, which is all that the header declares for our Windows 7 target. Its
// CERT_CHAIN_EXCLUSIVE_ENABLE_CA_FLAG lets a CA certificate among the exclusive roots end a
// chain as its anchor although it is not self-signed; in the Windows 7 form only a
// self-signed one can.
struct TChainEngineConfig {
  CERT_CHAIN_ENGINE_CONFIG Windows7;
  DWORD ExclusiveFlags;
};
constexpr DWORD ExclusiveEnableCaFlag = 0x1;
static_assert(sizeof(CERT_CHAIN_ENGINE_CONFIG) == 80 && offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveRoot) == 64 &&
                  offsetof(CERT_CHAIN_ENGINE_CONFIG, hExclusiveTrustedPeople) == 72,
              "the chain engine's Windows 7 configuration");
static_assert(sizeof(TChainEngineConfig) == 88 && offsetof(TChainEngineConfig, ExclusiveFlags) == 80,
              "the chain engine's Windows 8 configuration");

struct TEngineCloser {
  void operator()(HCERTCHAINENGINE Engine) const { CertFreeCertificateChainEngine(Engine); }
};
using TEngine = std::unique_ptr<void, TEngineCloser>;

// The certificates of a PEM text in a store of their own; null when it holds none.
TStore StoreOfPem(std::string_view Pem) {
  TStore Store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
  if (!Store) return nullptr;
  constexpr std::string_view Begin = "-----BEGIN CERTIFICATE-----", End = "-----END CERTIFICATE-----";
  bool Any = false;
  for (std::size_t At = Pem.find(Begin); At != std::string_view::npos; At = Pem.find(Begin, At + 1)) {
    const std::size_t Stop = Pem.find(End, At);
    if (Stop == std::string_view::npos) break;
    const std::string_view Block = Pem.substr(At, Stop + End.size() - At);
    DWORD Size = 0;
    if (!CryptStringToBinaryA(Block.data(), static_cast<DWORD>(Block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &Size, nullptr, nullptr))
      continue;
    std::string Der(Size, '\0');
    if (CryptStringToBinaryA(Block.data(), static_cast<DWORD>(Block.size()), CRYPT_STRING_BASE64HEADER,
                             reinterpret_cast<BYTE*>(Der.data()), &Size, nullptr, nullptr) &&
        CertAddEncodedCertificateToStore(Store.get(), X509_ASN_ENCODING,
                                         reinterpret_cast<const BYTE*>(Der.data()), Size, CERT_STORE_ADD_ALWAYS,
                                         nullptr))
      Any = true;
  }
  return Any ? std::move(Store) : nullptr;
}

// The bytes of the file at Path (UTF-8); false when it cannot be opened or read. Through the
// system's calls rather than a C++ stream, whose locale machinery would more than double the
// size of every program that links the signature test.
bool ReadWholeFile(const std::string& Path, std::string& Contents) {
  const sys::TFileHandle File(reinterpret_cast<sys::TFileHandle::TNative>(
      CreateFileW(sys::Wide(sys::Utf8ToUtf16(Path)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
  if (!File) return false;
  char Buffer[16 * 1024];
  for (;;) {
    DWORD Read = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(File.Native()), Buffer, sizeof Buffer, &Read, nullptr)) return false;
    if (Read == 0) return true;
    Contents.append(Buffer, Read);
  }
}

// The anchors in force and the chain engine that has them as its only roots. No anchors:
// the machine's roots, through the system's engine (a null engine), which only a build that
// asks for them gets; built-in anchors that cannot be used leave Failure set, and then no
// file is trusted rather than every file the machine's roots vouch for.
struct TAnchors {
  TStore Roots;
  TEngine Engine;
  std::string Failure;
};

// The engine whose only anchors are Roots, any of them an anchor whether a root or not. A
// system that does not know the larger configuration refuses it (Windows 7; Wine 8, which
// checks the size); there only the self-signed ones among Roots are anchors.
TEngine EngineOf(HCERTSTORE Roots) {
  TChainEngineConfig Config{};
  Config.Windows7.cbSize = sizeof Config;
  Config.Windows7.hExclusiveRoot = Roots;
  Config.ExclusiveFlags = ExclusiveEnableCaFlag;
  HCERTCHAINENGINE Engine = nullptr;
  if (CertCreateCertificateChainEngine(&Config.Windows7, &Engine)) return TEngine(Engine);
  Config.Windows7.cbSize = sizeof Config.Windows7;
  return CertCreateCertificateChainEngine(&Config.Windows7, &Engine) ? TEngine(Engine) : nullptr;
}

std::mutex AnchorsLock;

// The anchors of a PEM text; Failure says why there are none.
TAnchors AnchorsOfPem(std::string_view Pem) {
  TAnchors Loaded;
  Loaded.Roots = StoreOfPem(Pem);
  if (!Loaded.Roots) {
    Loaded.Failure = "no certificate in trust store";
    return Loaded;
  }
  Loaded.Engine = EngineOf(Loaded.Roots.get());
  if (!Loaded.Engine) Loaded.Failure = "cannot make a chain engine";
  return Loaded;
}

TAnchors& Anchors() {
  static TAnchors Current =
      BuiltinTrustStoreSize == 0
          ? TAnchors()
          : AnchorsOfPem(std::string_view(reinterpret_cast<const char*>(BuiltinTrustStore), BuiltinTrustStoreSize));
  return Current;
}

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

std::string SubjectOf(PCCERT_CONTEXT Certificate) {
  char Name[512];
  const DWORD Length = CertNameToStrA(X509_ASN_ENCODING, &Certificate->pCertInfo->Subject,
                                      CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG, Name, sizeof Name);
  return Length > 1 ? std::string(Name, Length - 1) : std::string();
}

constexpr const char* ExpiredWithoutTimestamp = "certificate expired and no valid timestamp";

// Builds the signer's chain as at the time At (now when not given) into Chain and judges it.
const char* ChainProblem(HCERTCHAINENGINE Engine, PCCERT_CONTEXT Signer, std::optional<std::int64_t> At,
                         TChain& Chain) {
  Chain = BuildChain(Engine, Signer, At, szOID_PKIX_KP_CODE_SIGNING, Signer->hCertStore);
  if (!Chain) return "signer not trusted";
  const DWORD Errors = Chain->TrustStatus.dwErrorStatus;
  if ((Errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) || Chain->cChain == 0 ||
      !ChainAllowsUsage(*Chain->rgpChain[0], szOID_PKIX_KP_CODE_SIGNING))
    return "signer lacks code-signing usage";
  if (Errors & CERT_TRUST_IS_NOT_TIME_VALID) return ExpiredWithoutTimestamp;
  if (Errors != CERT_TRUST_NO_ERROR) return "signer not trusted";
  CERT_CHAIN_POLICY_PARA Policy{};
  Policy.cbSize = sizeof Policy;
  CERT_CHAIN_POLICY_STATUS Status{};
  Status.cbSize = sizeof Status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, Chain.get(), &Policy, &Status) ||
      Status.dwError != ERROR_SUCCESS)
    return "signer not trusted";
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
  if (std::string_view(Signer->psSigner->HashAlgorithm.pszObjId) == szOID_OIWSEC_sha1) {
    Result.Reason = "digest algorithm not accepted";
    return Result;
  }
  const HCRYPTMSG Message = Verification.Message();
  if (Message == nullptr) {
    Result.Reason = "signature unreadable";
    return Result;
  }
  TChain Chain;
  std::optional<std::int64_t> SignedAt;
  {
    const std::lock_guard<std::mutex> Guard(AnchorsLock);
    if (!Anchors().Failure.empty()) {
      Result.Reason = Anchors().Failure;
      return Result;
    }
    const HCERTCHAINENGINE Engine = Anchors().Engine.get();
    // Timestamps are judged here, with our anchors: WinVerifyTrust judges them with the
    // machine's roots (and Wine's not at all). A signer that has expired since is judged as
    // at the time a valid one vouches for.
    SignedAt = FindValidTimestamp(Message, Engine);
    Result.Reason = ChainProblem(Engine, SignerCertificate->pCert, std::nullopt, Chain);
    if (Result.Reason == ExpiredWithoutTimestamp && SignedAt)
      Result.Reason = ChainProblem(Engine, SignerCertificate->pCert, SignedAt, Chain);
  }
  if (!Result.Reason.empty()) return Result;
  // Bytes that no digest covers, which WinVerifyTrust lets pass.
  Result.Reason = SignatureExtrasProblem(Message, *Chain->rgpChain[0]);
  if (!Result.Reason.empty()) return Result;
  Result.Valid = true;
  Result.Reason = "valid";
  Result.SignedLength = Reader.Size();
  Result.SignedAt = SignedAt;
  return Result;
}

bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  std::string Pem;
  if (!ReadWholeFile(PemPath, Pem)) {
    Reason = "cannot read " + PemPath;
    return false;
  }
  TAnchors Loaded = AnchorsOfPem(Pem);
  if (!Loaded.Failure.empty()) {
    Reason = std::move(Loaded.Failure);
    return false;
  }
  // The engine that uses the old anchors goes before them.
  const std::lock_guard<std::mutex> Guard(AnchorsLock);
  Anchors().Engine = std::move(Loaded.Engine);
  Anchors().Roots = std::move(Loaded.Roots);
  Anchors().Failure.clear();
  return true;
}

}  // namespace trust
