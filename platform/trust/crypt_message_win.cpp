#include "platform/trust/crypt_message_win.h"

namespace trust {

std::optional<std::vector<BYTE>> MessageParam(HCRYPTMSG Message, DWORD Type, DWORD Index) {
  DWORD Size = 0;
  if (!CryptMsgGetParam(Message, Type, Index, nullptr, &Size)) return std::nullopt;
  std::vector<BYTE> Buffer(Size);
  if (!CryptMsgGetParam(Message, Type, Index, Buffer.data(), &Size)) return std::nullopt;
  Buffer.resize(Size);
  return Buffer;
}

std::optional<DWORD> MessageCount(HCRYPTMSG Message, DWORD Type) {
  DWORD Value = 0, Size = sizeof Value;
  if (!CryptMsgGetParam(Message, Type, 0, &Value, &Size)) return std::nullopt;
  return Value;
}

TMessage SignedMessageOf(const CRYPT_DATA_BLOB& Encoded) {
  TMessage Message(CryptMsgOpenToDecode(MessageEncoding, 0, 0, 0, nullptr, nullptr));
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
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_ATTRIBUTES_MISSING)) return Attributes;
    return std::nullopt;
  }
  if (!Buffer->empty() && Buffer->size() < sizeof(CRYPT_ATTRIBUTES)) return std::nullopt;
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

TCertificate FindSignerCertificate(HCERTSTORE Store, const CERT_NAME_BLOB& Issuer, const CRYPT_INTEGER_BLOB& Serial) {
  CERT_INFO Named{};
  Named.Issuer = Issuer;
  Named.SerialNumber = Serial;
  return TCertificate(CertGetSubjectCertificateFromStore(Store, X509_ASN_ENCODING, &Named));
}

}  // namespace trust
