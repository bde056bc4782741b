#include "platform/trust/signer_info.h"

#include <openssl/err.h>
#include <openssl/objects.h>

namespace trust {

bool IsAcceptedDigest(int Nid) { return Nid == NID_sha256 || Nid == NID_sha384 || Nid == NID_sha512; }

X509* FindSignerCertificate(STACK_OF(X509) * Certificates, PKCS7_SIGNER_INFO* Signer) {
  if (Certificates == nullptr || Signer->issuer_and_serial == nullptr) return nullptr;
  return X509_find_by_issuer_and_serial(Certificates, Signer->issuer_and_serial->issuer,
                                        Signer->issuer_and_serial->serial);
}

TSignatureCheck VerifySignerInfo(PKCS7* Container, PKCS7_SIGNER_INFO* Signer, X509* Certificate,
                                 const TContentFeeder& Feed) {
  const EVP_MD* Digest = EVP_get_digestbyobj(Signer->digest_alg->algorithm);
  if (Digest == nullptr) return TSignatureCheck::SignatureInvalid;
  // PKCS7_signatureVerify takes the content's digest from a message-digest BIO.
  TBioPtr DigestBio(BIO_new(BIO_f_md()));
  BIO* Sink = BIO_new(BIO_s_null());
  if (!DigestBio || Sink == nullptr) {
    BIO_free(Sink);
    return TSignatureCheck::SignatureInvalid;
  }
  BIO_push(DigestBio.get(), Sink);
  EVP_MD_CTX* Context = nullptr;
  if (BIO_set_md(DigestBio.get(), Digest) <= 0 || BIO_get_md_ctx(DigestBio.get(), &Context) <= 0 ||
      Context == nullptr)
    return TSignatureCheck::SignatureInvalid;
  if (!Feed(Context)) return TSignatureCheck::ContentUnreadable;

  if (PKCS7_signatureVerify(DigestBio.get(), Container, Signer, Certificate) > 0) return TSignatureCheck::Valid;
  bool DigestFailed = ERR_GET_REASON(ERR_peek_last_error()) == PKCS7_R_DIGEST_FAILURE;
  return DigestFailed ? TSignatureCheck::DigestMismatch : TSignatureCheck::SignatureInvalid;
}

bool ContentTypeAttributeMatches(PKCS7_SIGNER_INFO* Signer, const ASN1_OBJECT* ContentType) {
  if (sk_X509_ATTRIBUTE_num(Signer->auth_attr) <= 0) return true;
  ASN1_TYPE* Attribute = PKCS7_get_signed_attribute(Signer, NID_pkcs9_contentType);
  return Attribute != nullptr && Attribute->type == V_ASN1_OBJECT &&
         OBJ_cmp(Attribute->value.object, ContentType) == 0;
}

std::optional<std::time_t> ToTime(const ASN1_TIME* Time) {
  std::tm Parts{};
  if (Time == nullptr || ASN1_TIME_to_tm(Time, &Parts) != 1) return std::nullopt;
  return timegm(&Parts);
}

std::optional<std::time_t> SignedSigningTime(PKCS7_SIGNER_INFO* Signer) {
  ASN1_TYPE* SigningTime = PKCS7_get_signed_attribute(Signer, NID_pkcs9_signingTime);
  if (SigningTime == nullptr || (SigningTime->type != V_ASN1_UTCTIME && SigningTime->type != V_ASN1_GENERALIZEDTIME))
    return std::nullopt;
  return ToTime(SigningTime->value.utctime);
}

std::string SubjectLine(X509* Certificate) {
  TBioPtr Text(BIO_new(BIO_s_mem()));
  // One line, with UTF-8 kept as it is rather than escaped.
  constexpr unsigned long Flags = XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB;
  if (!Text || X509_NAME_print_ex(Text.get(), X509_get_subject_name(Certificate), 0, Flags) < 0) return {};
  char* Data = nullptr;
  long Size = BIO_get_mem_data(Text.get(), &Data);
  return Size > 0 ? std::string(Data, static_cast<std::size_t>(Size)) : std::string();
}

}  // namespace trust
