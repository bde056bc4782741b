#include "platform/trust/signature_extras.h"

#include <openssl/objects.h>

#include <algorithm>
#include <vector>

#include "platform/trust/signer_info.h"

namespace trust {

namespace {

constexpr const char* Rfc3161TimestampOid = "1.3.6.1.4.1.311.3.3.1";
constexpr const char* NestedSignatureOid = "1.3.6.1.4.1.311.2.4.1";
// Code-signing chains are far shorter; the bound keeps a hostile certificate set from
// costing time.
constexpr std::size_t MaxPathLength = 8;

enum class TPart { Signature, NestedSignature, TimestampToken };
enum class TAttribute { CounterSignature, Rfc3161Timestamp, NestedSignature, Other };

using TCertificates = std::vector<X509*>;  // borrowed

bool Holds(const TCertificates& Set, X509* Certificate) {
  return std::any_of(Set.begin(), Set.end(), [Certificate](X509* Each) { return X509_cmp(Each, Certificate) == 0; });
}

// Issuer's key verifies Subject's signature, and the names and key identifiers match.
bool Issued(X509* Issuer, X509* Subject) {
  EVP_PKEY* Key = X509_get0_pubkey(Issuer);
  return Key != nullptr && X509_check_issued(Issuer, Subject) == X509_V_OK && X509_verify(Subject, Key) == 1;
}

// Appends the certificates of Pool that lead up from From, each one's signature checked
// with the key of the next. When MustReachRoot, only a path that ends at a self-signed
// certificate counts: then every byte of it is covered by a signature that holds.
void AddPathAbove(X509* From, STACK_OF(X509) * Pool, bool MustReachRoot, TCertificates& Accepted) {
  TCertificates Path;
  X509* Current = From;
  while (Path.size() < MaxPathLength && !Issued(Current, Current)) {
    X509* Issuer = nullptr;
    for (int Index = 0; Issuer == nullptr && Index < sk_X509_num(Pool); ++Index) {
      X509* Candidate = sk_X509_value(Pool, Index);
      if (X509_cmp(Candidate, Current) != 0 && Issued(Candidate, Current)) Issuer = Candidate;
    }
    if (Issuer == nullptr) break;
    Path.push_back(Issuer);
    Current = Issuer;
  }
  if (MustReachRoot && !Issued(Current, Current)) return;
  Accepted.insert(Accepted.end(), Path.begin(), Path.end());
}

// The certificate of Pool that Signer names, with the path above it.
TCertificates SignerPath(STACK_OF(X509) * Pool, PKCS7_SIGNER_INFO* Signer) {
  TCertificates Path;
  if (X509* Leaf = FindSignerCertificate(Pool, Signer)) {
    Path.push_back(Leaf);
    AddPathAbove(Leaf, Pool, false, Path);
  }
  return Path;
}

TCertificateViewPtr Join(STACK_OF(X509) * First, STACK_OF(X509) * Second) {
  TCertificateViewPtr Joined(sk_X509_new_null());
  for (STACK_OF(X509)* Part : {First, Second}) {
    for (int Index = 0; Joined && Index < sk_X509_num(Part); ++Index) sk_X509_push(Joined.get(), sk_X509_value(Part, Index));
  }
  return Joined;
}

TAttribute KindOf(const ASN1_OBJECT* Type) {
  if (OBJ_obj2nid(Type) == NID_pkcs9_countersignature) return TAttribute::CounterSignature;
  for (auto [Oid, Kind] : {std::pair{Rfc3161TimestampOid, TAttribute::Rfc3161Timestamp},
                           std::pair{NestedSignatureOid, TAttribute::NestedSignature}}) {
    TAsn1ObjectPtr Known(OBJ_txt2obj(Oid, 1));
    if (Known && OBJ_cmp(Type, Known.get()) == 0) return Kind;
  }
  return TAttribute::Other;
}

// The SignedData of an attribute value and its one signer; null when it is none such.
TPkcs7Ptr SignedDataIn(const ASN1_STRING* Encoded, PKCS7_SIGNER_INFO*& Signer) {
  const unsigned char* Cursor = Encoded->data;
  TPkcs7Ptr Inner(d2i_PKCS7(nullptr, &Cursor, Encoded->length));
  if (!Inner || Cursor != Encoded->data + Encoded->length || !PKCS7_type_is_signed(Inner.get()) ||
      Inner->d.sign == nullptr || sk_PKCS7_SIGNER_INFO_num(Inner->d.sign->signer_info) != 1)
    return nullptr;
  Signer = sk_PKCS7_SIGNER_INFO_value(Inner->d.sign->signer_info, 0);
  return Inner;
}

std::string PartProblem(PKCS7* SignedData, PKCS7_SIGNER_INFO* Signer, TCertificates Accepted, TPart Part);

// One value of an allowed unsigned attribute of the signer of Outer; the certificates its
// timestamp's signer chains through join Accepted.
std::string ValueProblem(TAttribute Kind, const ASN1_STRING* Encoded, PKCS7* Outer, TCertificates& Accepted) {
  STACK_OF(X509)* OuterCertificates = Outer->d.sign->cert;
  if (Kind == TAttribute::CounterSignature) {
    const unsigned char* Cursor = Encoded->data;
    TSignerInfoPtr Counter(d2i_PKCS7_SIGNER_INFO(nullptr, &Cursor, Encoded->length));
    if (!Counter || Cursor != Encoded->data + Encoded->length) return "unsigned attribute unreadable";
    if (sk_X509_ATTRIBUTE_num(Counter->unauth_attr) > 0) return "unsigned attribute not allowed";
    TCertificates Path = SignerPath(OuterCertificates, Counter.get());
    Accepted.insert(Accepted.end(), Path.begin(), Path.end());
    return {};
  }
  PKCS7_SIGNER_INFO* InnerSigner = nullptr;
  TPkcs7Ptr Inner = SignedDataIn(Encoded, InnerSigner);
  if (!Inner) return "unsigned attribute unreadable";
  if (Kind == TAttribute::NestedSignature)
    return PartProblem(Inner.get(), InnerSigner, SignerPath(Inner->d.sign->cert, InnerSigner), TPart::NestedSignature);
  // A token's signer may chain through the certificates of the signature it stamps.
  TCertificateViewPtr Pool = Join(Inner->d.sign->cert, OuterCertificates);
  if (!Pool) return "unsigned attribute unreadable";
  TCertificates Path = SignerPath(Pool.get(), InnerSigner);
  Accepted.insert(Accepted.end(), Path.begin(), Path.end());
  return PartProblem(Inner.get(), InnerSigner, std::move(Path), TPart::TimestampToken);
}

std::string PartProblem(PKCS7* SignedData, PKCS7_SIGNER_INFO* Signer, TCertificates Accepted, TPart Part) {
  if (sk_X509_CRL_num(SignedData->d.sign->crl) > 0) return "revocation list in signature";
  STACK_OF(X509_ATTRIBUTE)* Attributes = Signer->unauth_attr;
  if (Part == TPart::TimestampToken && sk_X509_ATTRIBUTE_num(Attributes) > 0) return "unsigned attribute not allowed";
  std::vector<TAttribute> Seen;
  for (int Index = 0; Index < sk_X509_ATTRIBUTE_num(Attributes); ++Index) {
    X509_ATTRIBUTE* Attribute = sk_X509_ATTRIBUTE_value(Attributes, Index);
    const TAttribute Kind = KindOf(X509_ATTRIBUTE_get0_object(Attribute));
    if (Kind == TAttribute::Other) return "unsigned attribute not allowed";
    if (Kind == TAttribute::NestedSignature && Part != TPart::Signature) return "signature nested too deeply";
    const int Count = X509_ATTRIBUTE_count(Attribute);
    // signtool adds each further signature as one more value of the one nested attribute.
    if (std::ranges::find(Seen, Kind) != Seen.end() || Count < 1 ||
        (Count > 1 && Kind != TAttribute::NestedSignature))
      return "unsigned attribute repeated";
    Seen.push_back(Kind);
    for (int Value = 0; Value < Count; ++Value) {
      ASN1_TYPE* Encoded = X509_ATTRIBUTE_get0_type(Attribute, Value);
      if (Encoded == nullptr || Encoded->type != V_ASN1_SEQUENCE) return "unsigned attribute unreadable";
      std::string Problem = ValueProblem(Kind, Encoded->value.sequence, SignedData, Accepted);
      if (!Problem.empty()) return Problem;
    }
  }
  STACK_OF(X509)* Certificates = SignedData->d.sign->cert;
  for (int Index = 0; Index < sk_X509_num(Certificates); ++Index) {
    if (!Holds(Accepted, sk_X509_value(Certificates, Index))) return "certificate outside the signer's chain";
  }
  return {};
}

}  // namespace

std::string SignatureExtrasProblem(PKCS7* SignedData, PKCS7_SIGNER_INFO* Signer, STACK_OF(X509) * SignerChain) {
  TCertificates Accepted;
  for (int Index = 0; Index < sk_X509_num(SignerChain); ++Index) Accepted.push_back(sk_X509_value(SignerChain, Index));
  if (!Accepted.empty()) AddPathAbove(Accepted.back(), SignedData->d.sign->cert, true, Accepted);
  return PartProblem(SignedData, Signer, std::move(Accepted), TPart::Signature);
}

}  // namespace trust
