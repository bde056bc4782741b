// The test of a page's detached signature on Windows. The system's message functions decode
// the signature, take the page as its detached content and check the signer's signature;
// the signer is then judged as a file's signer is (signer_check_win.h), against the anchors
// of pages.

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/trust/crypt_message_win.h"
#include "platform/trust/der.h"
#include "platform/trust/digest_win.h"
#include "platform/trust/signer_check_win.h"
#include "platform/trust/trust.h"
#include "platform/trust/trust_anchors_win.h"

namespace trust {

namespace {

// A page's signature holds the signer's chain and perhaps a timestamp: a few KiB. The bound
// keeps the cost of decoding a hostile one, and of matching its certificates, small.
constexpr std::size_t MaxSignatureSize = 1024 * 1024;
// The DER of id-signedData, the one type of content a page's signature may be.
constexpr BYTE SignedDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr unsigned char DerSet = 0x31;
constexpr unsigned char DerExplicit0 = 0xA0;

std::span<const BYTE> BytesOf(std::string_view Text) {
  return {reinterpret_cast<const BYTE*>(Text.data()), Text.size()};
}

// What is read from the signature's bytes rather than from the system's decoder: that they
// are one DER ContentInfo with nothing after it (Wine's decoder takes a signature with bytes
// after it as if they were not there), that it holds signed data, and that the signed data
// leaves its content out. Content of its own would be a second text that the signature
// vouches for, which a reader of the signature might take for the page; a message opened as
// detached takes the page in its place (Wine's decoder then passes the signature over the
// page given, whatever it carries; Windows' documentation does not say).
const char* StructureProblem(std::span<const BYTE> Signature) {
  if (Signature.empty()) return "no signature";
  if (Signature.size() > MaxSignatureSize) return "signature too large";
  const std::optional<TDerElement> Whole = ReadDerElement(Signature);
  if (!Whole || Whole->Tag != DerTag::Sequence || Whole->Whole.size() != Signature.size())
    return "signature unreadable";
  TDerSequenceReader ContentInfo(Whole->Content);
  const std::optional<TDerElement> Type = ContentInfo.Next(DerTag::ObjectIdentifier);
  const std::optional<TDerElement> Explicit = ContentInfo.Next(DerExplicit0);
  if (!Type || !Explicit || !ContentInfo.AtEnd()) return "signature unreadable";
  if (!std::ranges::equal(Type->Whole, SignedDataOid)) return "signature is not signed data";
  const std::optional<TDerElement> SignedData = ReadDerElement(Explicit->Content);
  if (!SignedData || SignedData->Tag != DerTag::Sequence || SignedData->Whole.size() != Explicit->Content.size())
    return "signature unreadable";
  TDerSequenceReader Parts(SignedData->Content);
  const std::optional<TDerElement> Version = Parts.Next(DerTag::Integer);
  const std::optional<TDerElement> Digests = Parts.Next(DerSet);
  const std::optional<TDerElement> Encapsulated = Parts.Next(DerTag::Sequence);
  if (!Version || !Digests || !Encapsulated) return "signature unreadable";
  TDerSequenceReader Content(Encapsulated->Content);
  if (!Content.Next(DerTag::ObjectIdentifier)) return "signature unreadable";
  if (!Content.AtEnd()) return "signature carries content";
  return "";
}

// The SignerInfo of the one signer of the decoded Message, when that is signed data over
// data with a digest we accept; else nothing, and Problem says why.
std::optional<std::vector<BYTE>> OnlySigner(HCRYPTMSG Message, const char*& Problem) {
  const std::optional<std::vector<BYTE>> ContentType = MessageParam(Message, CMSG_INNER_CONTENT_TYPE_PARAM);
  std::optional<std::vector<BYTE>> Signer = MessageParam(Message, CMSG_SIGNER_INFO_PARAM);
  const auto* Info = Signer && Signer->size() >= sizeof(CMSG_SIGNER_INFO)
                         ? reinterpret_cast<const CMSG_SIGNER_INFO*>(Signer->data())
                         : nullptr;
  if (MessageCount(Message, CMSG_TYPE_PARAM) != CMSG_SIGNED) {
    Problem = "signature is not signed data";
  } else if (!ContentType || TextOf(*ContentType) != szOID_RSA_data) {
    // Signed content of another type (an Authenticode statement, a timestamp) says something
    // else about these bytes than that the publisher put them out.
    Problem = "signed content is not data";
  } else if (MessageCount(Message, CMSG_SIGNER_COUNT_PARAM) != 1) {
    Problem = "signature must have exactly one signer";
  } else if (Info == nullptr) {
    Problem = "signature unreadable";
  } else if (Info->HashAlgorithm.pszObjId == nullptr || AcceptedDigest(Info->HashAlgorithm.pszObjId) == nullptr) {
    Problem = "digest algorithm not accepted";
  } else {
    return Signer;
  }
  return std::nullopt;
}

}  // namespace

TTrustResult VerifyDetachedSignature(std::string_view Content, std::string_view Signature) {
  TTrustResult Result;
  Result.Reason = StructureProblem(BytesOf(Signature));
  if (!Result.Reason.empty()) return Result;
  if (Content.size() > MAXDWORD) {
    Result.Reason = "page too large";
    return Result;
  }
  // The signature, then the page as its detached content, each in one final call: Wine's
  // decoder takes a detached message's content in no other way.
  const TMessage Message(CryptMsgOpenToDecode(MessageEncoding, CMSG_DETACHED_FLAG, 0, 0, nullptr, nullptr));
  if (!Message || !CryptMsgUpdate(Message.get(), BytesOf(Signature).data(), static_cast<DWORD>(Signature.size()),
                                  TRUE)) {
    Result.Reason = "signature unreadable";
    return Result;
  }
  const bool ContentTaken =
      CryptMsgUpdate(Message.get(), BytesOf(Content).data(), static_cast<DWORD>(Content.size()), TRUE);
  const char* Problem = "";
  const std::optional<std::vector<BYTE>> SignerBuffer = OnlySigner(Message.get(), Problem);
  if (!SignerBuffer || !ContentTaken) {
    Result.Reason = SignerBuffer ? "signature unreadable" : Problem;
    return Result;
  }
  const auto& Signer = *reinterpret_cast<const CMSG_SIGNER_INFO*>(SignerBuffer->data());

  // The signer's certificate comes with the signature; a signature that carries none may
  // name one of the anchors themselves.
  const TAnchorsInForce Anchors(TAnchorUse::Pages);
  const TStore Certificates(CertOpenStore(CERT_STORE_PROV_MSG, MessageEncoding, 0, 0, Message.get()));
  TCertificate Certificate;
  if (Certificates) Certificate = FindSignerCertificate(Certificates.get(), Signer.Issuer, Signer.SerialNumber);
  if (!Certificate && MessageCount(Message.get(), CMSG_CERT_COUNT_PARAM) == 0 && Anchors.Roots() != nullptr)
    Certificate = FindSignerCertificate(Anchors.Roots(), Signer.Issuer, Signer.SerialNumber);
  if (!Certificate) {
    Result.Reason = "signer certificate not found";
    return Result;
  }
  Result.Signer = SubjectOf(Certificate.get());

  // A signer with signed attributes signs them, and they name the type of the page and hold
  // its digest; one without signs the page's digest itself. The system checks the signature
  // over what was signed, but under Wine not that digest (crypt_message_win.h).
  if (Signer.AuthAttrs.cAttr > 0 && !ContentTypeAttributeIs(Signer, szOID_RSA_data)) {
    Result.Reason = "signed content type mismatch";
    return Result;
  }
  if (Signer.AuthAttrs.cAttr > 0 && !MessageDigestAttributeCovers(Signer, BytesOf(Content))) {
    Result.Reason = "content digest mismatch";
    return Result;
  }
  CMSG_CTRL_VERIFY_SIGNATURE_EX_PARA Verify{};
  Verify.cbSize = sizeof Verify;
  Verify.dwSignerIndex = 0;
  Verify.dwSignerType = CMSG_VERIFY_SIGNER_CERT;
  Verify.pvSigner = const_cast<CERT_CONTEXT*>(Certificate.get());
  if (!CryptMsgControl(Message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE_EX, &Verify)) {
    Result.Reason = "signature invalid";
    return Result;
  }

  const TSignerCheck Checked = CheckSigner(Message.get(), Certificate.get(), Anchors);
  if (!Checked.Problem.empty()) {
    Result.Reason = Checked.Problem;
    return Result;
  }
  Result.Valid = true;
  Result.Reason = "valid";
  Result.SignedLength = Content.size();
  // The signer's own word for when it signed counts only where no timestamp vouches for a time.
  Result.SignedAt = Checked.StampedAt ? Checked.StampedAt
                                      : TimeOf(AttributeValue(Signer.AuthAttrs, szOID_RSA_signingTime));
  return Result;
}

}  // namespace trust
