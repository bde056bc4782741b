#include "platform/trust/detached_signature.h"

#include <openssl/objects.h>

#include <span>

#include "platform/trust/der.h"

namespace trust {

namespace {

// A page's signature holds the signer's chain and perhaps a timestamp: a few KiB. The bound
// keeps the cost of reading a hostile one, and of matching its certificates, small.
constexpr std::size_t MaxSignatureSize = 1024 * 1024;

}  // namespace

TSignedFile ReadDetachedSignature(std::string_view Content, std::string_view Signature) {
  if (Signature.empty()) return SignatureRefused("no signature");
  if (Signature.size() > MaxSignatureSize) return SignatureRefused("signature too large");
  const auto* Bytes = reinterpret_cast<const unsigned char*>(Signature.data());
  // Nothing may follow the signature: no byte of what was received goes unchecked.
  std::optional<std::size_t> EncodedSize = DerElementSize(std::span(Bytes, Signature.size()));
  if (!EncodedSize || *EncodedSize != Signature.size()) return SignatureRefused("signature unreadable");
  TSignedFile Result;
  const unsigned char* Cursor = Bytes;
  Result.SignedData.reset(d2i_PKCS7(nullptr, &Cursor, static_cast<long>(Signature.size())));
  if (!Result.SignedData || Cursor != Bytes + Signature.size()) return SignatureRefused("signature unreadable");
  PKCS7* SignedData = Result.SignedData.get();
  if (!PKCS7_type_is_signed(SignedData) || SignedData->d.sign == nullptr || SignedData->d.sign->contents == nullptr)
    return SignatureRefused("signature is not signed data");
  // Signed content of another type (an Authenticode statement, a timestamp) says something
  // else about these bytes than that the publisher put them out.
  if (OBJ_obj2nid(SignedData->d.sign->contents->type) != NID_pkcs7_data)
    return SignatureRefused("signed content is not data");
  // Content of its own would be a second text that the signature vouches for, which a reader
  // of the signature might take for the page.
  if (!PKCS7_get_detached(SignedData)) return SignatureRefused("signature carries content");

  Result.SignedLength = Content.size();
  Result.Feed = [Content](EVP_MD_CTX* Digest) { return EVP_DigestUpdate(Digest, Content.data(), Content.size()) == 1; };
  return Result;
}

}  // namespace trust
