/*
 * Takes a signature off the end of a file, working backwards: the fixed-size trailer gives the
 * signature's length, and that gives where the content ends. The signature is parsed and its form
 * checked here, but it is not verified; the result carries a Feed that streams the content into a
 * digest later. Each check bounds the values that the steps after it compute with, so their order
 * matters.
 */
#include "platform/trust/appended_signature.h"

#include <openssl/objects.h>

#include <cstring>
#include <vector>

#include "platform/trust/der.h"

namespace trust {

namespace {

constexpr char Marker[] = "~Module signature appended~\n";
// Leaves out the literal's terminating zero, which is not in the file.
constexpr std::size_t MarkerSize = sizeof Marker - 1;
// struct module_signature: algo, hash, id_type, signer_len, key_id_len, 3 bytes of padding,
// then the signature length, big-endian.
constexpr std::size_t InfoSize = 12;
constexpr std::size_t IdTypeAt = 2;
constexpr std::size_t SignatureLengthAt = 8;
constexpr unsigned char IdTypePkcs7 = 2;
constexpr std::size_t MaxSignatureSize = 1024 * 1024;

}  // namespace

TSignedFile ReadAppendedSignature(const TFileReader& File) {
  const std::uint64_t TrailerSize = InfoSize + MarkerSize;
  if (File.Size() < TrailerSize) return SignatureRefused("no signature");
  unsigned char Trailer[InfoSize + MarkerSize];
  // The trailer is 12 + 28 = 40 bytes. In a file of 10000 bytes it starts at 9960, and a signature
  // of 1500 bytes leaves content of 8460.
  const std::uint64_t TrailerAt = File.Size() - TrailerSize;
  if (!File.Read(TrailerAt, sizeof Trailer, Trailer)) return SignatureRefused("file cannot be read");
  if (std::memcmp(Trailer + InfoSize, Marker, MarkerSize) != 0) return SignatureRefused("no signature");

  const unsigned char* Info = Trailer;
  if (Info[IdTypeAt] != IdTypePkcs7) return SignatureRefused("unsupported signature type");
  // For PKCS#7 the kernel requires every other field but the length to be zero.
  for (std::size_t Index = 0; Index < SignatureLengthAt; ++Index) {
    if (Index != IdTypeAt && Info[Index] != 0) return SignatureRefused("signature info block invalid");
  }
  std::uint64_t SignatureSize = (std::uint64_t{Info[8]} << 24) | (std::uint64_t{Info[9]} << 16) |
                                (std::uint64_t{Info[10]} << 8) | Info[11];
  // Keeps the subtraction that yields ContentSize from wrapping below zero.
  if (SignatureSize == 0 || SignatureSize > TrailerAt) return SignatureRefused("signature length outside the file");
  // Bounds the memory that the read below takes on the word of the file.
  if (SignatureSize > MaxSignatureSize) return SignatureRefused("signature too large");
  const std::uint64_t ContentSize = TrailerAt - SignatureSize;

  std::vector<unsigned char> Signature;
  if (!File.Read(ContentSize, static_cast<std::size_t>(SignatureSize), Signature))
    return SignatureRefused("file cannot be read");
  // The signature must fill its space exactly.
  std::optional<std::size_t> EncodedSize = DerElementSize(Signature);
  if (!EncodedSize || *EncodedSize != Signature.size()) return SignatureRefused("signature unreadable");
  TSignedFile Result;
  const unsigned char* Cursor = Signature.data();
  Result.SignedData.reset(d2i_PKCS7(nullptr, &Cursor, static_cast<long>(Signature.size())));
  // d2i_PKCS7 moves Cursor past what it parsed, so anything left over shows here.
  if (!Result.SignedData || Cursor != Signature.data() + Signature.size())
    return SignatureRefused("signature unreadable");
  PKCS7* SignedData = Result.SignedData.get();
  if (!PKCS7_type_is_signed(SignedData) || SignedData->d.sign == nullptr || SignedData->d.sign->contents == nullptr)
    return SignatureRefused("signature is not signed data");
  // A detached signature carries no content of its own, so what it signs can only be the bytes fed
  // from the file.
  if (OBJ_obj2nid(SignedData->d.sign->contents->type) != NID_pkcs7_data || !PKCS7_get_detached(SignedData))
    return SignatureRefused("signature is not detached");

  Result.SignedLength = ContentSize;
  // Holds File by reference: the reader must outlive the returned result, because the content is
  // read only when Feed is called.
  Result.Feed = [&File, ContentSize](EVP_MD_CTX* Digest) {
    return File.Stream(0, ContentSize, [Digest](const unsigned char* Data, std::size_t Count) {
      EVP_DigestUpdate(Digest, Data, Count);
    });
  };
  return Result;
}

}  // namespace trust
