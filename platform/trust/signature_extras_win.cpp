#include "platform/trust/signature_extras_win.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/trust/crypt_message_win.h"

namespace trust {

namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr std::string_view Rfc3161TimestampOid = "1.3.6.1.4.1.311.3.3.1";
constexpr std::string_view NestedSignatureOid = "1.3.6.1.4.1.311.2.4.1";
// Code-signing chains are far shorter; the bound keeps a hostile certificate set from
// costing time.
constexpr std::size_t MaxPathLength = 8;
constexpr BYTE DerSequence = 0x30;

enum class TPart { Signature, NestedSignature, TimestampToken };
enum class TAttribute { CounterSignature, Rfc3161Timestamp, NestedSignature, Other };

struct TCertificateFreer {
  void operator()(PCCERT_CONTEXT Certificate) const { CertFreeCertificateContext(Certificate); }
};
using TCertificate = std::unique_ptr<const CERT_CONTEXT, TCertificateFreer>;
struct TLocalFreer {
  void operator()(void* Memory) const { LocalFree(Memory); }
};

using TOwnCertificates = std::vector<TCertificate>;
using TCertificates = std::vector<PCCERT_CONTEXT>;  // borrowed

TCertificates View(const TOwnCertificates& Owned, TCertificates Joined = {}) {
  for (const TCertificate& Certificate : Owned) Joined.push_back(Certificate.get());
  return Joined;
}

bool Holds(const TCertificates& Set, PCCERT_CONTEXT Certificate) {
  return std::any_of(Set.begin(), Set.end(), [Certificate](PCCERT_CONTEXT Each) {
    return Each->cbCertEncoded == Certificate->cbCertEncoded &&
           std::memcmp(Each->pbCertEncoded, Certificate->pbCertEncoded, Each->cbCertEncoded) == 0;
  });
}

// Issuer's key verifies Subject's signature, and Subject names Issuer as its issuer.
bool Issued(PCCERT_CONTEXT Issuer, PCCERT_CONTEXT Subject) {
  return CertCompareCertificateName(X509_ASN_ENCODING, &Subject->pCertInfo->Issuer, &Issuer->pCertInfo->Subject) &&
         CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                           const_cast<CERT_CONTEXT*>(Subject), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                           const_cast<CERT_CONTEXT*>(Issuer), 0, nullptr);
}

// Appends the certificates of Pool that lead up from From, each one's signature checked
// with the key of the next. When MustReachRoot, only a path that ends at a self-signed
// certificate counts: then every byte of it is covered by a signature that holds.
void AddPathAbove(PCCERT_CONTEXT From, const TCertificates& Pool, bool MustReachRoot, TCertificates& Accepted) {
  TCertificates Path;
  PCCERT_CONTEXT Current = From;
  while (Path.size() < MaxPathLength && !Issued(Current, Current)) {
    const auto Issuer = std::find_if(Pool.begin(), Pool.end(), [Current](PCCERT_CONTEXT Candidate) {
      return !CertCompareCertificate(X509_ASN_ENCODING, Candidate->pCertInfo, Current->pCertInfo) &&
             Issued(Candidate, Current);
    });
    if (Issuer == Pool.end()) break;
    Path.push_back(*Issuer);
    Current = *Issuer;
  }
  if (MustReachRoot && !Issued(Current, Current)) return;
  Accepted.insert(Accepted.end(), Path.begin(), Path.end());
}

// The certificate of Pool that a signer names by Issuer and Serial, with the path above it.
TCertificates SignerPath(const TCertificates& Pool, const CERT_NAME_BLOB& Issuer, const CRYPT_INTEGER_BLOB& Serial) {
  TCertificates Path;
  CERT_INFO Named{};
  Named.Issuer = Issuer;
  Named.SerialNumber = Serial;
  const auto Leaf = std::find_if(Pool.begin(), Pool.end(), [&Named](PCCERT_CONTEXT Candidate) {
    return CertCompareCertificate(X509_ASN_ENCODING, &Named, Candidate->pCertInfo);
  });
  if (Leaf != Pool.end()) {
    Path.push_back(*Leaf);
    AddPathAbove(*Leaf, Pool, false, Path);
  }
  return Path;
}

std::optional<DWORD> Count(HCRYPTMSG Message, DWORD Type) {
  DWORD Value = 0, Size = sizeof Value;
  if (!CryptMsgGetParam(Message, Type, 0, &Value, &Size)) return std::nullopt;
  return Value;
}

std::optional<TOwnCertificates> CertificatesOf(HCRYPTMSG Message) {
  const std::optional<DWORD> Number = Count(Message, CMSG_CERT_COUNT_PARAM);
  if (!Number) return std::nullopt;
  TOwnCertificates Certificates;
  for (DWORD Index = 0; Index < *Number; ++Index) {
    const std::optional<std::vector<BYTE>> Encoded = MessageParam(Message, CMSG_CERT_PARAM, Index);
    if (!Encoded) return std::nullopt;
    TCertificate Certificate(
        CertCreateCertificateContext(X509_ASN_ENCODING, Encoded->data(), static_cast<DWORD>(Encoded->size())));
    if (!Certificate) return std::nullopt;
    Certificates.push_back(std::move(Certificate));
  }
  return Certificates;
}

TAttribute KindOf(std::string_view Oid) {
  if (Oid == szOID_RSA_counterSign) return TAttribute::CounterSignature;
  if (Oid == Rfc3161TimestampOid) return TAttribute::Rfc3161Timestamp;
  if (Oid == NestedSignatureOid) return TAttribute::NestedSignature;
  return TAttribute::Other;
}

std::string PartProblem(HCRYPTMSG Message, const TOwnCertificates& Certificates, TCertificates Accepted, TPart Part);

// One value of an allowed unsigned attribute of the signer of a message whose certificates
// are Outer; the certificates its timestamp's signer chains through join Accepted.
std::string ValueProblem(TAttribute Kind, const CRYPT_ATTR_BLOB& Value, const TOwnCertificates& Outer,
                         TCertificates& Accepted) {
  if (Kind == TAttribute::CounterSignature) {
    CMSG_SIGNER_INFO* Decoded = nullptr;
    DWORD Size = 0;
    if (!CryptDecodeObjectEx(Encoding, PKCS7_SIGNER_INFO, Value.pbData, Value.cbData, CRYPT_DECODE_ALLOC_FLAG,
                             nullptr, &Decoded, &Size))
      return "unsigned attribute unreadable";
    const std::unique_ptr<CMSG_SIGNER_INFO, TLocalFreer> Counter(Decoded);
    if (Counter->UnauthAttrs.cAttr > 0) return "unsigned attribute not allowed";
    const TCertificates Path = SignerPath(View(Outer), Counter->Issuer, Counter->SerialNumber);
    Accepted.insert(Accepted.end(), Path.begin(), Path.end());
    return {};
  }
  TMessage Inner(CryptMsgOpenToDecode(Encoding, 0, 0, 0, nullptr, nullptr));
  if (!Inner || !CryptMsgUpdate(Inner.get(), Value.pbData, Value.cbData, TRUE) ||
      Count(Inner.get(), CMSG_TYPE_PARAM) != CMSG_SIGNED || Count(Inner.get(), CMSG_SIGNER_COUNT_PARAM) != 1)
    return "unsigned attribute unreadable";
  const std::optional<TOwnCertificates> InnerCertificates = CertificatesOf(Inner.get());
  const std::optional<std::vector<BYTE>> SignerId = MessageParam(Inner.get(), CMSG_SIGNER_CERT_INFO_PARAM, 0);
  if (!InnerCertificates || !SignerId) return "unsigned attribute unreadable";
  const auto* Signer = reinterpret_cast<const CERT_INFO*>(SignerId->data());
  if (Kind == TAttribute::NestedSignature) {
    return PartProblem(Inner.get(), *InnerCertificates,
                       SignerPath(View(*InnerCertificates), Signer->Issuer, Signer->SerialNumber),
                       TPart::NestedSignature);
  }
  // A token's signer may chain through the certificates of the signature it stamps.
  TCertificates Path = SignerPath(View(Outer, View(*InnerCertificates)), Signer->Issuer, Signer->SerialNumber);
  Accepted.insert(Accepted.end(), Path.begin(), Path.end());
  return PartProblem(Inner.get(), *InnerCertificates, std::move(Path), TPart::TimestampToken);
}

std::string PartProblem(HCRYPTMSG Message, const TOwnCertificates& Certificates, TCertificates Accepted, TPart Part) {
  const std::optional<DWORD> Crls = Count(Message, CMSG_CRL_COUNT_PARAM);
  if (!Crls) return "signature unreadable";
  if (*Crls > 0) return "revocation list in signature";
  std::optional<std::vector<BYTE>> Buffer = MessageParam(Message, CMSG_SIGNER_UNAUTH_ATTR_PARAM, 0);
  // Windows fails the call for a signer without unsigned attributes; Wine gives none.
  if (!Buffer && GetLastError() != static_cast<DWORD>(CRYPT_E_ATTRIBUTES_MISSING)) return "signature unreadable";
  const auto* Attributes = Buffer ? reinterpret_cast<const CRYPT_ATTRIBUTES*>(Buffer->data()) : nullptr;
  const DWORD AttributeCount = Attributes != nullptr ? Attributes->cAttr : 0;
  if (Part == TPart::TimestampToken && AttributeCount > 0) return "unsigned attribute not allowed";
  std::vector<TAttribute> Seen;
  for (DWORD Index = 0; Index < AttributeCount; ++Index) {
    const CRYPT_ATTRIBUTE& Attribute = Attributes->rgAttr[Index];
    const TAttribute Kind = KindOf(Attribute.pszObjId != nullptr ? Attribute.pszObjId : "");
    if (Kind == TAttribute::Other) return "unsigned attribute not allowed";
    if (Kind == TAttribute::NestedSignature && Part != TPart::Signature) return "signature nested too deeply";
    // signtool adds each further signature as one more value of the one nested attribute.
    if (std::find(Seen.begin(), Seen.end(), Kind) != Seen.end() || Attribute.cValue < 1 ||
        (Attribute.cValue > 1 && Kind != TAttribute::NestedSignature))
      return "unsigned attribute repeated";
    Seen.push_back(Kind);
    for (DWORD Value = 0; Value < Attribute.cValue; ++Value) {
      const CRYPT_ATTR_BLOB& Encoded = Attribute.rgValue[Value];
      if (Encoded.cbData == 0 || Encoded.pbData[0] != DerSequence) return "unsigned attribute unreadable";
      const std::string Problem = ValueProblem(Kind, Encoded, Certificates, Accepted);
      if (!Problem.empty()) return Problem;
    }
  }
  for (const TCertificate& Certificate : Certificates) {
    if (!Holds(Accepted, Certificate.get())) return "certificate outside the signer's chain";
  }
  return {};
}

}  // namespace

std::string SignatureExtrasProblem(HCRYPTMSG Message, const CERT_SIMPLE_CHAIN& SignerChain) {
  if (Count(Message, CMSG_SIGNER_COUNT_PARAM) != 1) return "signature must have exactly one signer";
  const std::optional<TOwnCertificates> Certificates = CertificatesOf(Message);
  if (!Certificates) return "signature unreadable";
  TCertificates Accepted;
  for (DWORD Index = 0; Index < SignerChain.cElement; ++Index) Accepted.push_back(SignerChain.rgpElement[Index]->pCertContext);
  if (!Accepted.empty()) AddPathAbove(Accepted.back(), View(*Certificates), true, Accepted);
  return PartProblem(Message, *Certificates, std::move(Accepted), TPart::Signature);
}

}  // namespace trust
