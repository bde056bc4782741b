#include "platform/trust/timestamp_win.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trust/certificate_chain_win.h"
#include "platform/trust/crypt_message_win.h"
#include "platform/trust/der.h"
#include "platform/trust/digest_win.h"

namespace trust {

namespace {

constexpr std::string_view Rfc3161TimestampOid = "1.3.6.1.4.1.311.3.3.1";

// The OID that a DER AlgorithmIdentifier names.
std::optional<std::string> AlgorithmOf(std::span<const BYTE> Algorithm) {
  const std::optional<TDerElement> Whole = ReadDerElement(Algorithm);
  if (!Whole || Whole->Tag != DerTag::Sequence) return std::nullopt;
  const std::optional<TDerElement> Oid = TDerSequenceReader(Whole->Content).Next(DerTag::ObjectIdentifier);
  return Oid ? OidOf(Oid->Whole) : std::nullopt;
}

// What a TSTInfo says: SEQUENCE { version 1, policy, messageImprint SEQUENCE {
// AlgorithmIdentifier, OCTET STRING }, serialNumber, genTime, ... }.
struct TTstInfo {
  std::span<const BYTE> Encoded;           // the TSTInfo itself, as its signer signed it
  std::span<const BYTE> ImprintAlgorithm;  // DER AlgorithmIdentifier
  std::span<const BYTE> Imprint;           // the digest itself
  std::span<const BYTE> Time;              // DER GeneralizedTime
};

// Content is the token's content as the system gives it for a type other than data: as it
// was encoded, the OCTET STRING that wraps the TSTInfo.
std::optional<TTstInfo> ReadTstInfo(std::span<const BYTE> Content) {
  const std::optional<TDerElement> Wrapper = ReadDerElement(Content);
  if (!Wrapper || Wrapper->Tag != DerTag::OctetString || Wrapper->Whole.size() != Content.size()) return std::nullopt;
  const std::optional<TDerElement> Whole = ReadDerElement(Wrapper->Content);
  if (!Whole || Whole->Tag != DerTag::Sequence || Whole->Whole.size() != Wrapper->Content.size()) return std::nullopt;
  TDerSequenceReader Info(Whole->Content);
  const std::optional<TDerElement> Version = Info.Next(DerTag::Integer);
  const std::optional<TDerElement> Policy = Info.Next(DerTag::ObjectIdentifier);
  const std::optional<TDerElement> Imprint = Info.Next(DerTag::Sequence);
  const std::optional<TDerElement> Serial = Info.Next(DerTag::Integer);
  const std::optional<TDerElement> Time = Info.Next(DerTag::GeneralizedTime);
  if (!Version || Version->Content.size() != 1 || Version->Content[0] != 1 || !Policy || !Imprint || !Serial || !Time)
    return std::nullopt;
  TDerSequenceReader ImprintParts(Imprint->Content);
  const std::optional<TDerElement> Algorithm = ImprintParts.Next(DerTag::Sequence);
  const std::optional<TDerElement> Digest = ImprintParts.Next(DerTag::OctetString);
  if (!Algorithm || !Digest || !ImprintParts.AtEnd()) return std::nullopt;
  return TTstInfo{Whole->Whole, Algorithm->Whole, Digest->Content, Time->Whole};
}

// A token's signer signs its signed attributes, which name the type of the content and
// hold its digest.
bool SignedAttributesCover(const CMSG_SIGNER_INFO& Signer, const TTstInfo& Info) {
  return ContentTypeAttributeIs(Signer, szOID_TIMESTAMP_TOKEN) && MessageDigestAttributeCovers(Signer, Info.Encoded);
}

// The timestamp's signer chains through Engine at the time At, with the time-stamping
// usage all along the chain; Certificates may serve as its intermediates. The base policy
// judges the chain: Wine knows no time-stamping policy (CERT_CHAIN_POLICY_AUTHENTICODE_TS),
// and the usage is checked here.
bool TimestampSignerTrusted(HCERTCHAINENGINE Engine, PCCERT_CONTEXT Signer, std::int64_t At,
                            HCERTSTORE Certificates) {
  const TChain Chain = BuildChain(Engine, Signer, At, szOID_PKIX_KP_TIMESTAMP_SIGNING, Certificates);
  if (!Chain || Chain->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR || Chain->cChain == 0 ||
      !ChainAllowsUsage(*Chain->rgpChain[0], szOID_PKIX_KP_TIMESTAMP_SIGNING))
    return false;
  CERT_CHAIN_POLICY_PARA Policy{};
  Policy.cbSize = sizeof Policy;
  CERT_CHAIN_POLICY_STATUS Status{};
  Status.cbSize = sizeof Status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_BASE, Chain.get(), &Policy, &Status) &&
         Status.dwError == ERROR_SUCCESS;
}

// RFC 3161: a SignedData whose content is a TSTInfo; the TSTInfo's message imprint is the
// digest of the signature value it stamps.
std::optional<std::int64_t> CheckRfc3161Token(const CRYPT_ATTR_BLOB& Encoded, std::span<const BYTE> StampedValue,
                                              HCERTSTORE Outer, HCERTCHAINENGINE Engine) {
  const TMessage Token = SignedMessageOf(Encoded);
  if (!Token) return std::nullopt;
  const std::optional<std::vector<BYTE>> ContentType = MessageParam(Token.get(), CMSG_INNER_CONTENT_TYPE_PARAM, 0);
  const std::optional<std::vector<BYTE>> SignerBuffer = MessageParam(Token.get(), CMSG_SIGNER_INFO_PARAM, 0);
  const std::optional<std::vector<BYTE>> Content = MessageParam(Token.get(), CMSG_CONTENT_PARAM, 0);
  if (!ContentType || !SignerBuffer || SignerBuffer->size() < sizeof(CMSG_SIGNER_INFO) || !Content)
    return std::nullopt;
  const std::string_view ContentTypeOid = TextOf(*ContentType);
  const auto& Signer = *reinterpret_cast<const CMSG_SIGNER_INFO*>(SignerBuffer->data());
  if (ContentTypeOid != szOID_TIMESTAMP_TOKEN || Signer.HashAlgorithm.pszObjId == nullptr) return std::nullopt;
  const std::optional<TTstInfo> Info = ReadTstInfo(*Content);
  if (!Info || !SignedAttributesCover(Signer, *Info)) return std::nullopt;
  const std::optional<std::string> ImprintAlgorithm = AlgorithmOf(Info->ImprintAlgorithm);
  if (!ImprintAlgorithm || !DigestMatches(*ImprintAlgorithm, Info->Imprint, StampedValue)) return std::nullopt;
  const std::optional<std::int64_t> Time = TimeOf(Info->Time);
  if (!Time) return std::nullopt;

  // A token's signer may chain through the certificates of the signature it stamps.
  const TStore TokenCertificates(CertOpenStore(CERT_STORE_PROV_MSG, MessageEncoding, 0, 0, Token.get()));
  const TStore Certificates(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (!TokenCertificates || !Certificates ||
      !CertAddStoreToCollection(Certificates.get(), TokenCertificates.get(), 0, 0) ||
      !CertAddStoreToCollection(Certificates.get(), Outer, 0, 0))
    return std::nullopt;
  const TCertificate Certificate = FindSignerCertificate(Certificates.get(), Signer.Issuer, Signer.SerialNumber);
  if (!Certificate) return std::nullopt;
  // The signature over the signed attributes.
  CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA Verify{};
  Verify.cbSize = sizeof Verify;
  Verify.dwSignerIndex = 0;
  Verify.dwSignerType = CMSG_VERIFY_SIGNER_CERT;
  Verify.pvSigner = const_cast<CERT_CONTEXT*>(Certificate.get());
  if (!CryptMsgControl(Token.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &Verify) ||
      !TimestampSignerTrusted(Engine, Certificate.get(), *Time, Certificates.get()))
    return std::nullopt;
  return Time;
}

// Legacy Authenticode: a SignerInfo over the stamped signature value, whose signed
// attributes carry the signing time.
std::optional<std::int64_t> CheckCounterSignature(const CRYPT_ATTR_BLOB& Encoded, HCRYPTMSG Stamped,
                                                  HCERTSTORE Outer, HCERTCHAINENGINE Engine) {
  const TSignerInfo Counter = SignerInfoOf(Encoded);
  if (!Counter || Counter->HashAlgorithm.pszObjId == nullptr ||
      AcceptedDigest(Counter->HashAlgorithm.pszObjId) == nullptr)
    return std::nullopt;
  const CRYPT_ATTRIBUTE* SigningTime = FindAttribute(AttributesOf(Counter->AuthAttrs), szOID_RSA_signingTime);
  if (SigningTime == nullptr || SigningTime->cValue != 1) return std::nullopt;
  const std::optional<std::int64_t> Time = TimeOf(BytesOf(SigningTime->rgValue[0]));
  const std::optional<std::vector<BYTE>> StampedSigner = MessageParam(Stamped, CMSG_ENCODED_SIGNER, 0);
  const TCertificate Certificate = FindSignerCertificate(Outer, Counter->Issuer, Counter->SerialNumber);
  if (!Time || !StampedSigner || !Certificate) return std::nullopt;
  // Its signature over its signed attributes, and their message digest over the stamped
  // signature value. Only Windows shows this: Wine's call is a stub that always fails, so
  // under Wine no counter-signature vouches for a time.
  if (!CryptMsgVerifyCountersignatureEncodedEx(0, MessageEncoding, const_cast<BYTE*>(StampedSigner->data()),
                                               static_cast<DWORD>(StampedSigner->size()), Encoded.pbData,
                                               Encoded.cbData, CMSG_VERIFY_SIGNER_CERT,
                                               const_cast<CERT_CONTEXT*>(Certificate.get()), 0, nullptr) ||
      !TimestampSignerTrusted(Engine, Certificate.get(), *Time, Outer))
    return std::nullopt;
  return Time;
}

}  // namespace

std::optional<std::int64_t> FindValidTimestamp(HCRYPTMSG Message, HCERTCHAINENGINE Engine) {
  const std::optional<TSignerAttributes> Attributes = TSignerAttributes::Of(Message, CMSG_SIGNER_UNAUTH_ATTR_PARAM);
  // The signature value that a timestamp stamps. Wine knows no CMSG_ENCRYPTED_DIGEST.
  const std::optional<std::vector<BYTE>> Signer = MessageParam(Message, CMSG_SIGNER_INFO_PARAM, 0);
  const TStore Outer(CertOpenStore(CERT_STORE_PROV_MSG, MessageEncoding, 0, 0, Message));
  if (!Attributes || !Signer || Signer->size() < sizeof(CMSG_SIGNER_INFO) || !Outer) return std::nullopt;
  const std::span<const BYTE> StampedValue =
      BytesOf(reinterpret_cast<const CMSG_SIGNER_INFO*>(Signer->data())->EncryptedHash);
  for (const CRYPT_ATTRIBUTE& Attribute : Attributes->All()) {
    const std::string_view Type = Attribute.pszObjId != nullptr ? Attribute.pszObjId : "";
    const bool IsRfc3161 = Type == Rfc3161TimestampOid, IsCounterSignature = Type == szOID_RSA_counterSign;
    for (DWORD Value = 0; Value < Attribute.cValue && (IsRfc3161 || IsCounterSignature); ++Value) {
      const std::optional<std::int64_t> Time =
          IsRfc3161 ? CheckRfc3161Token(Attribute.rgValue[Value], StampedValue, Outer.get(), Engine)
                    : CheckCounterSignature(Attribute.rgValue[Value], Message, Outer.get(), Engine);
      if (Time) return Time;
    }
  }
  return std::nullopt;
}

}  // namespace trust
