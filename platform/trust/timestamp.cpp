/*
 * Finds a time at which a signature demonstrably existed. FindValidTimestamp walks the signature's
 * unsigned attributes and hands each suitable value to CheckRfc3161Token or CheckCounterSignature,
 * by attribute type; the first time either returns ends the search. Both decode the value, read
 * the time it claims, find the signer's certificate, verify the signature and finally judge the
 * certificate's chain at that claimed time. A failed check yields nothing rather than a reason.
 */
#include "platform/trust/timestamp.h"

#include <openssl/objects.h>

#include <cstring>

#include "platform/trust/certificate_chain.h"
#include "platform/trust/signer_info.h"

namespace trust {

namespace {

constexpr const char* Rfc3161TimestampOid = "1.3.6.1.4.1.311.3.3.1";

// The untrusted certificates a timestamp's signer may chain through: the token's own and
// those of the signature it sits in. The stack borrows them.
TCertificateViewPtr JoinCertificates(STACK_OF(X509) * First, STACK_OF(X509) * Second) {
  TCertificateViewPtr Joined(sk_X509_new_null());
  if (!Joined) return Joined;
  for (STACK_OF(X509)* Part : {First, Second}) {
    // A null stack reports -1 elements, so a part without certificates adds nothing.
    for (int Index = 0; Index < sk_X509_num(Part); ++Index) sk_X509_push(Joined.get(), sk_X509_value(Part, Index));
  }
  return Joined;
}

// At is the time the timestamp itself claims, so the chain is judged as of then and not as of
// today. The usage is looked at only once the chain has verified.
bool TimestampSignerTrusted(X509* Signer, STACK_OF(X509) * Intermediates, const TTrustAnchors& Anchors,
                            std::time_t At) {
  TChainCheck Chain = VerifyChain(Signer, Intermediates, Anchors, At);
  return Chain.Error == X509_V_OK && ChainAllowsUsage(Chain.Chain.get(), NID_time_stamp);
}

// The feeder captures the pointer, not the bytes, so the buffer must outlive it. A negative Size
// is refused before it could turn into a huge unsigned length.
TContentFeeder FeedBytes(const unsigned char* Data, int Size) {
  return [Data, Size](EVP_MD_CTX* Digest) { return Size >= 0 && EVP_DigestUpdate(Digest, Data, Size) == 1; };
}

bool DigestMatches(const X509_ALGOR* Algorithm, const ASN1_OCTET_STRING* Expected, const ASN1_OCTET_STRING* Data) {
  const ASN1_OBJECT* Object = nullptr;
  X509_ALGOR_get0(&Object, nullptr, nullptr, Algorithm);
  if (Object == nullptr || !IsAcceptedDigest(OBJ_obj2nid(Object))) return false;
  const EVP_MD* Digest = EVP_get_digestbyobj(Object);
  unsigned char Value[EVP_MAX_MD_SIZE];
  unsigned int ValueSize = 0;
  if (Digest == nullptr || EVP_Digest(Data->data, Data->length, Value, &ValueSize, Digest, nullptr) != 1) return false;
  // The lengths are compared first so that memcmp stays within Expected: a SHA-256 Value has 32
  // bytes, and an Expected of 20 fails here.
  return Expected != nullptr && Expected->length == static_cast<int>(ValueSize) &&
         std::memcmp(Expected->data, Value, ValueSize) == 0;
}

// RFC 3161: a SignedData whose content is a TSTInfo; the TSTInfo's message imprint is the
// digest of the signature value it stamps.
std::optional<std::time_t> CheckRfc3161Token(const ASN1_STRING* Encoded, PKCS7* SignedData,
                                             PKCS7_SIGNER_INFO* Stamped, const TTrustAnchors& Anchors) {
  const unsigned char* Cursor = Encoded->data;
  TPkcs7Ptr Token(d2i_PKCS7(nullptr, &Cursor, Encoded->length));
  // d2i_PKCS7 moves Cursor past what it decoded. If a 100-byte value holds a 98-byte token, Cursor
  // stops two bytes short of the end and the value is refused.
  if (!Token || Cursor != Encoded->data + Encoded->length || !PKCS7_type_is_signed(Token.get()) ||
      Token->d.sign->contents == nullptr ||
      OBJ_obj2nid(Token->d.sign->contents->type) != NID_id_smime_ct_TSTInfo)
    return std::nullopt;
  // The contents are a union; the type check above has to come before reading its member for other
  // types, just as the tag check below comes before octet_string is used.
  ASN1_TYPE* Content = Token->d.sign->contents->d.other;
  if (Content == nullptr || Content->type != V_ASN1_OCTET_STRING) return std::nullopt;
  STACK_OF(PKCS7_SIGNER_INFO)* Signers = PKCS7_get_signer_info(Token.get());
  if (sk_PKCS7_SIGNER_INFO_num(Signers) != 1) return std::nullopt;
  PKCS7_SIGNER_INFO* TokenSigner = sk_PKCS7_SIGNER_INFO_value(Signers, 0);
  if (!IsAcceptedDigest(OBJ_obj2nid(TokenSigner->digest_alg->algorithm))) return std::nullopt;

  TTstInfoPtr Info(PKCS7_to_TS_TST_INFO(Token.get()));
  if (!Info || TS_TST_INFO_get_version(Info.get()) != 1) return std::nullopt;
  TS_MSG_IMPRINT* Imprint = TS_TST_INFO_get_msg_imprint(Info.get());
  // This ties the token to the stamped signature: a token issued for another signature value has a
  // different imprint and ends here.
  if (!DigestMatches(TS_MSG_IMPRINT_get_algo(Imprint), TS_MSG_IMPRINT_get_msg(Imprint), Stamped->enc_digest))
    return std::nullopt;
  // Still only a claim, until the token's signature and chain have been checked below.
  std::optional<std::time_t> Time = ToTime(TS_TST_INFO_get_time(Info.get()));
  if (!Time) return std::nullopt;

  STACK_OF(X509)* TokenCertificates = Token->d.sign->cert;
  X509* TokenCertificate = FindSignerCertificate(TokenCertificates, TokenSigner);
  // A token may leave out its signer's certificate, so the stamped signature's certificates are
  // searched next.
  if (TokenCertificate == nullptr) TokenCertificate = FindSignerCertificate(SignedData->d.sign->cert, TokenSigner);
  if (TokenCertificate == nullptr) return std::nullopt;
  // The token's signature covers the bytes inside the OCTET STRING, without its tag and length.
  const ASN1_OCTET_STRING* TstInfo = Content->value.octet_string;
  if (!ContentTypeAttributeMatches(TokenSigner, Token->d.sign->contents->type) ||
      VerifySignerInfo(Token.get(), TokenSigner, TokenCertificate, FeedBytes(TstInfo->data, TstInfo->length)) !=
          TSignatureCheck::Valid)
    return std::nullopt;
  TCertificateViewPtr Intermediates = JoinCertificates(TokenCertificates, SignedData->d.sign->cert);
  if (!TimestampSignerTrusted(TokenCertificate, Intermediates.get(), Anchors, *Time)) return std::nullopt;
  return Time;
}

// Legacy Authenticode: a SignerInfo over the stamped signature value, whose signed
// attributes carry the signing time.
std::optional<std::time_t> CheckCounterSignature(const ASN1_STRING* Encoded, PKCS7* SignedData,
                                                 PKCS7_SIGNER_INFO* Stamped, const TTrustAnchors& Anchors) {
  const unsigned char* Cursor = Encoded->data;
  TSignerInfoPtr Counter(d2i_PKCS7_SIGNER_INFO(nullptr, &Cursor, Encoded->length));
  // Signed attributes are required because the time is read from them; a missing set counts as -1
  // and is refused too.
  if (!Counter || Cursor != Encoded->data + Encoded->length ||
      !IsAcceptedDigest(OBJ_obj2nid(Counter->digest_alg->algorithm)) ||
      sk_X509_ATTRIBUTE_num(Counter->auth_attr) <= 0)
    return std::nullopt;
  std::optional<std::time_t> Time = SignedSigningTime(Counter.get());
  if (!Time) return std::nullopt;

  // A bare SignerInfo carries no certificates, so its signer must be among those of the
  // surrounding signature.
  X509* CounterCertificate = FindSignerCertificate(SignedData->d.sign->cert, Counter.get());
  if (CounterCertificate == nullptr) return std::nullopt;
  // The signed content here is the stamped signature's value, not the content of SignedData.
  const ASN1_OCTET_STRING* Value = Stamped->enc_digest;
  if (VerifySignerInfo(SignedData, Counter.get(), CounterCertificate, FeedBytes(Value->data, Value->length)) !=
      TSignatureCheck::Valid)
    return std::nullopt;
  if (!TimestampSignerTrusted(CounterCertificate, SignedData->d.sign->cert, Anchors, *Time)) return std::nullopt;
  return Time;
}

}  // namespace

std::optional<std::time_t> FindValidTimestamp(PKCS7* SignedData, PKCS7_SIGNER_INFO* Signer,
                                              const TTrustAnchors& Anchors) {
  TAsn1ObjectPtr Rfc3161Type(OBJ_txt2obj(Rfc3161TimestampOid, 1));
  if (!Rfc3161Type) return std::nullopt;
  // The signer's signature does not cover these attributes, so each timestamp has to prove itself.
  // Without any, the loop does not run.
  STACK_OF(X509_ATTRIBUTE)* Attributes = Signer->unauth_attr;
  std::optional<std::time_t> Found;
  for (int Index = 0; !Found && Index < sk_X509_ATTRIBUTE_num(Attributes); ++Index) {
    X509_ATTRIBUTE* Attribute = sk_X509_ATTRIBUTE_value(Attributes, Index);
    const ASN1_OBJECT* Type = X509_ATTRIBUTE_get0_object(Attribute);
    bool IsRfc3161 = OBJ_cmp(Type, Rfc3161Type.get()) == 0;
    bool IsCounterSignature = OBJ_obj2nid(Type) == NID_pkcs9_countersignature;
    if (!IsRfc3161 && !IsCounterSignature) continue;
    // A value that fails does not end the search: if the first of two fails and the second holds,
    // the second's time is returned.
    for (int Value = 0; !Found && Value < X509_ATTRIBUTE_count(Attribute); ++Value) {
      ASN1_TYPE* Encoded = X509_ATTRIBUTE_get0_type(Attribute, Value);
      // For a SEQUENCE the value keeps its whole encoding, header included, which is what the
      // decoders in both checks expect.
      if (Encoded == nullptr || Encoded->type != V_ASN1_SEQUENCE) continue;
      Found = IsRfc3161 ? CheckRfc3161Token(Encoded->value.sequence, SignedData, Signer, Anchors)
                        : CheckCounterSignature(Encoded->value.sequence, SignedData, Signer, Anchors);
    }
  }
  return Found;
}

}  // namespace trust
