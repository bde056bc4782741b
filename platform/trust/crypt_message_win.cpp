/*
 * Decodes signatures through the system's message and object decoders and picks out what a check
 * asks for: parameters, signer attributes, object ids, times and the signer's certificate. A
 * message is accepted only as signed data with one signer; its attributes are then copied into a
 * buffer, and the lookup functions return pointers and spans into decoded memory, not copies. Such
 * results are valid only while that buffer or structure lives. Failures come back as an empty
 * optional, a null handle, an empty span or false.
 */
#include "platform/trust/crypt_message_win.h"

#include <cstring>

#include "platform/trust/der.h"
#include "platform/trust/digest_win.h"

namespace trust {

namespace {

// FILETIME counts 100 ns steps since 1601.
constexpr std::uint64_t FileTimeStepsPerSecond = 10'000'000;
constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;

}  // namespace

std::optional<std::vector<BYTE>> MessageParam(HCRYPTMSG Message, DWORD Type, DWORD Index) {
  DWORD Size = 0;
  // Without a buffer the call only reports the size needed; the second call fills a buffer of that
  // size.
  if (!CryptMsgGetParam(Message, Type, Index, nullptr, &Size)) return std::nullopt;
  std::vector<BYTE> Buffer(Size);
  if (!CryptMsgGetParam(Message, Type, Index, Buffer.data(), &Size)) return std::nullopt;
  // The second call may write fewer bytes than the first announced, so the surplus is cut off.
  Buffer.resize(Size);
  return Buffer;
}

std::optional<DWORD> MessageCount(HCRYPTMSG Message, DWORD Type) {
  DWORD Value = 0, Size = sizeof Value;
  if (!CryptMsgGetParam(Message, Type, 0, &Value, &Size)) return std::nullopt;
  return Value;
}

std::string_view TextOf(const std::vector<BYTE>& Parameter) {
  // The search for the null stops at the buffer's end, so text without one is taken whole; the
  // four bytes of "1.2" and its null give length 3.
  const char* Text = reinterpret_cast<const char*>(Parameter.data());
  return {Text, strnlen(Text, Parameter.size())};
}

TMessage SignedMessageOf(const CRYPT_DATA_BLOB& Encoded) {
  TMessage Message(CryptMsgOpenToDecode(MessageEncoding, 0, 0, 0, nullptr, nullptr));
  // TRUE marks this as the last piece, since the whole encoding goes in at once. A count that
  // cannot be read is an empty optional, which equals no number, so it refuses the message too.
  if (!Message || !CryptMsgUpdate(Message.get(), Encoded.pbData, Encoded.cbData, TRUE) ||
      MessageCount(Message.get(), CMSG_TYPE_PARAM) != CMSG_SIGNED ||
      MessageCount(Message.get(), CMSG_SIGNER_COUNT_PARAM) != 1)
    return nullptr;
  return Message;
}

TSignerInfo SignerInfoOf(const CRYPT_DATA_BLOB& Encoded) {
  CMSG_SIGNER_INFO* Decoded = nullptr;
  DWORD Size = 0;
  if (!CryptDecodeObjectEx(MessageEncoding, PKCS7_SIGNER_INFO, Encoded.pbData, Encoded.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &Decoded, &Size))
    return nullptr;
  return TSignerInfo(Decoded);
}

std::optional<TSignerAttributes> TSignerAttributes::Of(HCRYPTMSG Message, DWORD Type) {
  TSignerAttributes Attributes;
  std::optional<std::vector<BYTE>> Buffer = MessageParam(Message, Type, 0);
  // Windows fails the call for a signer without such attributes; Wine gives no bytes.
  if (!Buffer) {
    // The error code must be read before another system call can replace it. An empty object means
    // a signer without attributes, while nullopt means the read failed.
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_ATTRIBUTES_MISSING)) return Attributes;
    return std::nullopt;
  }
  if (!Buffer->empty() && Buffer->size() < sizeof(CRYPT_ATTRIBUTES)) return std::nullopt;
  // The decoded structure points into its own buffer. Moving the vector keeps the bytes at their
  // address, so those pointers stay valid.
  Attributes.FBuffer = std::move(*Buffer);
  return Attributes;
}

std::span<const CRYPT_ATTRIBUTE> TSignerAttributes::All() const {
  if (FBuffer.empty()) return {};
  return AttributesOf(*reinterpret_cast<const CRYPT_ATTRIBUTES*>(FBuffer.data()));
}

std::span<const CRYPT_ATTRIBUTE> AttributesOf(const CRYPT_ATTRIBUTES& Attributes) {
  return Attributes.cAttr > 0 ? std::span<const CRYPT_ATTRIBUTE>(Attributes.rgAttr, Attributes.cAttr)
                              : std::span<const CRYPT_ATTRIBUTE>();
}

const CRYPT_ATTRIBUTE* FindAttribute(std::span<const CRYPT_ATTRIBUTE> Attributes, std::string_view Oid) {
  for (const CRYPT_ATTRIBUTE& Attribute : Attributes) {
    if (Attribute.pszObjId != nullptr && Oid == Attribute.pszObjId) return &Attribute;
  }
  return nullptr;
}

std::span<const BYTE> AttributeValue(const CRYPT_ATTRIBUTES& Attributes, std::string_view Oid) {
  const CRYPT_ATTRIBUTE* Attribute = FindAttribute(AttributesOf(Attributes), Oid);
  // An attribute with no value or with several gives the same empty span as a missing one, so
  // callers never have to choose between values.
  return Attribute != nullptr && Attribute->cValue == 1 ? BytesOf(Attribute->rgValue[0]) : std::span<const BYTE>();
}

bool ContentTypeAttributeIs(const CMSG_SIGNER_INFO& Signer, std::string_view ContentTypeOid) {
  const std::optional<std::string> ContentType = OidOf(AttributeValue(Signer.AuthAttrs, szOID_RSA_contentType));
  return ContentType && *ContentType == ContentTypeOid;
}

bool MessageDigestAttributeCovers(const CMSG_SIGNER_INFO& Signer, std::span<const BYTE> Content) {
  const std::span<const BYTE> DigestValue = AttributeValue(Signer.AuthAttrs, szOID_RSA_messageDigest);
  const std::optional<TDerElement> Digest = ReadDerElement(DigestValue);
  // The octet string must fill the attribute value, leaving no bytes after it. For SHA-256 the
  // value is 34 bytes, two of header and 32 of digest, and only the 32 are compared.
  return Signer.HashAlgorithm.pszObjId != nullptr && Digest && Digest->Tag == DerTag::OctetString &&
         Digest->Whole.size() == DigestValue.size() &&
         DigestMatches(Signer.HashAlgorithm.pszObjId, Digest->Content, Content);
}

std::span<const BYTE> BytesOf(const CRYPT_DATA_BLOB& Blob) { return {Blob.pbData, Blob.cbData}; }

std::optional<std::string> OidOf(std::span<const BYTE> Der) {
  LPSTR* Decoded = nullptr;
  DWORD Size = 0;
  if (Der.empty() ||
      !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_OBJECT_IDENTIFIER, Der.data(), static_cast<DWORD>(Der.size()),
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &Decoded, &Size))
    return std::nullopt;
  // The pointer and the text it leads to share one allocation, freed on return, so the text is
  // copied into a string first.
  const std::unique_ptr<LPSTR, TLocalFreer> Owned(Decoded);
  return *Decoded != nullptr ? std::optional<std::string>(*Decoded) : std::nullopt;
}

std::optional<std::int64_t> TimeOf(std::span<const BYTE> Der) {
  FILETIME Time{};
  DWORD Size = sizeof Time;
  if (Der.empty() || !CryptDecodeObjectEx(X509_ASN_ENCODING, X509_CHOICE_OF_TIME, Der.data(),
                                          static_cast<DWORD>(Der.size()), 0, nullptr, &Time, &Size))
    return std::nullopt;
  const std::uint64_t Steps = (std::uint64_t{Time.dwHighDateTime} << 32) | Time.dwLowDateTime;
  // 116,444,736,000,000,000 steps make 11,644,473,600 seconds, which gives 0, the start of 1970.
  // The cast to signed comes before the subtraction so that earlier times turn out negative.
  return static_cast<std::int64_t>(Steps / FileTimeStepsPerSecond) - SecondsFrom1601To1970;
}

TCertificate FindSignerCertificate(HCERTSTORE Store, const CERT_NAME_BLOB& Issuer, const CRYPT_INTEGER_BLOB& Serial) {
  CERT_INFO Named{};
  Named.Issuer = Issuer;
  Named.SerialNumber = Serial;
  return TCertificate(CertGetSubjectCertificateFromStore(Store, X509_ASN_ENCODING, &Named));
}

}  // namespace trust
