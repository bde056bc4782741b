#pragma once
// One signer of a PKCS#7 SignedData: its certificate, its signature over the signed
// content, and the small facts the checks read from it.

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/trust/ossl_ptr.h"

namespace trust {

// SHA-256, SHA-384 and SHA-512. SHA-1 is refused everywhere: collisions for it can be bought
// (a chosen-prefix attack costs tens of thousands of dollars), and a publisher signing
// installers today has no reason to use it.
bool IsAcceptedDigest(int Nid);

// The certificate among Certificates (which may be null) that the signer names.
X509* FindSignerCertificate(STACK_OF(X509) * Certificates, PKCS7_SIGNER_INFO* Signer);

// Feeds the signed content into a digest; false when the content cannot be read.
using TContentFeeder = std::function<bool(EVP_MD_CTX* Digest)>;

enum class TSignatureCheck { Valid, ContentUnreadable, DigestMismatch, SignatureInvalid };

// Checks Signer's signature made with Certificate's key over the content that Feed yields:
// directly, or through the message-digest attribute of its signed attributes. Container is
// the SignedData that holds Signer.
TSignatureCheck VerifySignerInfo(PKCS7* Container, PKCS7_SIGNER_INFO* Signer, X509* Certificate,
                                 const TContentFeeder& Feed);

// True when Signer has no signed attributes, or its content-type attribute names ContentType.
bool ContentTypeAttributeMatches(PKCS7_SIGNER_INFO* Signer, const ASN1_OBJECT* ContentType);

// A time of the certificate and signature formats as seconds since 1970 (UTC).
std::optional<std::time_t> ToTime(const ASN1_TIME* Time);

// The PKCS#9 signing time among Signer's signed attributes, which its signature covers;
// nothing when there is none or it is no time.
std::optional<std::time_t> SignedSigningTime(PKCS7_SIGNER_INFO* Signer);

// The certificate's subject on one line ("CN = Example Ltd, O = Example Ltd, C = DE").
std::string SubjectLine(X509* Certificate);

}  // namespace trust
