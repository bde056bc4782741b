#pragma once
// Owning handles and small readers for signatures as the system decodes them (the CryptMsg
// functions), shared by the Windows signature test's parts.

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trust {

constexpr DWORD MessageEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

struct TStoreCloser {
  void operator()(HCERTSTORE Store) const { CertCloseStore(Store, 0); }
};
using TStore = std::unique_ptr<void, TStoreCloser>;
struct TCertificateFreer {
  void operator()(PCCERT_CONTEXT Certificate) const { CertFreeCertificateContext(Certificate); }
};
using TCertificate = std::unique_ptr<const CERT_CONTEXT, TCertificateFreer>;
struct TMessageCloser {
  void operator()(HCRYPTMSG Message) const { CryptMsgClose(Message); }
};
using TMessage = std::unique_ptr<void, TMessageCloser>;
struct TLocalFreer {
  void operator()(void* Memory) const { LocalFree(Memory); }
};
using TSignerInfo = std::unique_ptr<CMSG_SIGNER_INFO, TLocalFreer>;

// A parameter of Message in a buffer of its own; nothing when it cannot be read.
std::optional<std::vector<BYTE>> MessageParam(HCRYPTMSG Message, DWORD Type, DWORD Index = 0);
// A parameter of Message that is a number (a count, the message's type).
std::optional<DWORD> MessageCount(HCRYPTMSG Message, DWORD Type);
// A parameter that is text (an OID), without its terminating null.
std::string_view TextOf(const std::vector<BYTE>& Parameter);

// The signed message with exactly one signer that Encoded holds; null when it holds none.
TMessage SignedMessageOf(const CRYPT_DATA_BLOB& Encoded);
// The SignerInfo that Encoded holds (a counter-signature); null when it holds none.
TSignerInfo SignerInfoOf(const CRYPT_DATA_BLOB& Encoded);

// The signed (CMSG_SIGNER_AUTH_ATTR_PARAM) or unsigned (CMSG_SIGNER_UNAUTH_ATTR_PARAM)
// attributes of the first signer of Message; nothing when they cannot be read.
class TSignerAttributes {
 public:
  static std::optional<TSignerAttributes> Of(HCRYPTMSG Message, DWORD Type);
  std::span<const CRYPT_ATTRIBUTE> All() const;

 private:
  std::vector<BYTE> FBuffer;  // holds a CRYPT_ATTRIBUTES, or nothing for a signer without any
};

// The attribute of type Oid among Attributes; null when there is none.
const CRYPT_ATTRIBUTE* FindAttribute(std::span<const CRYPT_ATTRIBUTE> Attributes, std::string_view Oid);
std::span<const CRYPT_ATTRIBUTE> AttributesOf(const CRYPT_ATTRIBUTES& Attributes);
// The single value of the attribute Oid among Attributes; empty when there is not one.
std::span<const BYTE> AttributeValue(const CRYPT_ATTRIBUTES& Attributes, std::string_view Oid);

// What a signer signs beside the content: the signed attributes that name the content's
// type and hold its digest. The system's check of a signer's signature
// (CMSG_CTRL_VERIFY_SIGNATURE_EX) covers the attributes; Windows' compares that digest with
// the content too, Wine's does not (a page changed after signing passes it), so the checks
// compare it themselves.
bool ContentTypeAttributeIs(const CMSG_SIGNER_INFO& Signer, std::string_view ContentTypeOid);
bool MessageDigestAttributeCovers(const CMSG_SIGNER_INFO& Signer, std::span<const BYTE> Content);

std::span<const BYTE> BytesOf(const CRYPT_DATA_BLOB& Blob);
// The dotted text of a DER object identifier; nothing when Der is none.
std::optional<std::string> OidOf(std::span<const BYTE> Der);
// A DER time (UTCTime or GeneralizedTime) in seconds since 1970 (UTC).
std::optional<std::int64_t> TimeOf(std::span<const BYTE> Der);

// The certificate of Store that a signer names by Issuer and Serial; null when none.
TCertificate FindSignerCertificate(HCERTSTORE Store, const CERT_NAME_BLOB& Issuer, const CRYPT_INTEGER_BLOB& Serial);

}  // namespace trust
