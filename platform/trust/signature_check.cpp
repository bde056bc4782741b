#include "platform/trust/signature_check.h"

#include <openssl/objects.h>

#include "platform/trust/certificate_chain.h"
#include "platform/trust/signature_extras.h"
#include "platform/trust/timestamp.h"

namespace trust {

namespace {

TTrustResult Refused(std::string Reason, std::string Signer = {}) {
  TTrustResult Result;
  Result.Reason = std::move(Reason);
  Result.Signer = std::move(Signer);
  return Result;
}

// Chain errors that a timestamp from the signer's valid time can cure.
bool IsExpiry(int Error) { return Error == X509_V_ERR_CERT_HAS_EXPIRED; }

}  // namespace

TTrustResult CheckSignedData(PKCS7* SignedData, const TContentFeeder& Feed, const TTrustAnchors& Anchors) {
  if (!PKCS7_type_is_signed(SignedData) || SignedData->d.sign == nullptr || SignedData->d.sign->contents == nullptr)
    return Refused("signature is not signed data");
  STACK_OF(PKCS7_SIGNER_INFO)* Signers = PKCS7_get_signer_info(SignedData);
  if (sk_PKCS7_SIGNER_INFO_num(Signers) != 1) return Refused("signature must have exactly one signer");
  PKCS7_SIGNER_INFO* Signer = sk_PKCS7_SIGNER_INFO_value(Signers, 0);
  if (!IsAcceptedDigest(OBJ_obj2nid(Signer->digest_alg->algorithm))) return Refused("digest algorithm not accepted");

  STACK_OF(X509)* Certificates = SignedData->d.sign->cert;
  X509* Certificate = FindSignerCertificate(Certificates, Signer);
  if (Certificate == nullptr && sk_X509_num(Certificates) <= 0 && Signer->issuer_and_serial != nullptr)
    Certificate = Anchors.Find(Signer->issuer_and_serial->issuer, Signer->issuer_and_serial->serial);
  if (Certificate == nullptr) return Refused("signer certificate not found");
  std::string SignerName = SubjectLine(Certificate);

  if (!ContentTypeAttributeMatches(Signer, SignedData->d.sign->contents->type))
    return Refused("signed content type mismatch", SignerName);
  switch (VerifySignerInfo(SignedData, Signer, Certificate, Feed)) {
    case TSignatureCheck::Valid:
      break;
    case TSignatureCheck::ContentUnreadable:
      return Refused("file cannot be read", SignerName);
    case TSignatureCheck::DigestMismatch:
      return Refused("content digest mismatch", SignerName);
    case TSignatureCheck::SignatureInvalid:
      return Refused("signature invalid", SignerName);
  }

  const std::optional<std::time_t> SignedAt = FindValidTimestamp(SignedData, Signer, Anchors);
  TChainCheck Chain = VerifyChain(Certificate, Certificates, Anchors);
  if (IsExpiry(Chain.Error)) {
    if (!SignedAt) return Refused("certificate expired and no valid timestamp", SignerName);
    Chain = VerifyChain(Certificate, Certificates, Anchors, SignedAt);
    // A timestamp from outside the certificate's validity vouches for nothing.
    if (IsExpiry(Chain.Error) || Chain.Error == X509_V_ERR_CERT_NOT_YET_VALID)
      return Refused("certificate expired and no valid timestamp", SignerName);
  }
  if (Chain.Error != X509_V_OK) return Refused(DescribeChainError(Chain.Error), SignerName);
  if (!ChainAllowsUsage(Chain.Chain.get(), NID_code_sign)) return Refused("signer lacks code-signing usage", SignerName);
  std::string Extras = SignatureExtrasProblem(SignedData, Signer, Chain.Chain.get());
  if (!Extras.empty()) return Refused(std::move(Extras), SignerName);

  TTrustResult Result;
  Result.Valid = true;
  Result.Reason = "valid";
  Result.Signer = std::move(SignerName);
  Result.SignedAt = SignedAt;
  return Result;
}

}  // namespace trust
