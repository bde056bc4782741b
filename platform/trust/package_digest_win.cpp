/*
 * Checks an installer package's content against the digest in its own signature.
 * PackageDigestProblem opens the compound file, extracts the signature, decodes it with the
 * system's message functions and reads the signed digest, then has PackageDigest hash the content
 * with the same algorithm and compares the two. Each step relies on the one before, and the first
 * failure ends the test with its text. Whether the signer is to be believed is not decided here.
 */
#include "platform/trust/package_digest_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/trust/compound_file.h"
#include "platform/trust/crypt_message_win.h"
#include "platform/trust/digest_win.h"
#include "platform/trust/indirect_data.h"
#include "platform/trust/msi_signature.h"

namespace trust {

namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr std::string_view SpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";

ALG_ID AlgorithmId(TDigestAlgorithm Algorithm) {
  switch (Algorithm) {
    case TDigestAlgorithm::Sha256:
      return CALG_SHA_256;
    case TDigestAlgorithm::Sha384:
      return CALG_SHA_384;
    case TDigestAlgorithm::Sha512:
      return CALG_SHA_512;
  }
  return 0;
}

// The digest of what the package digest covers; nothing when it cannot be computed.
std::optional<std::vector<unsigned char>> PackageDigest(const TCompoundFile& Package, TDigestAlgorithm Algorithm) {
  THashObject Hash(AlgorithmId(Algorithm));
  if (Hash.Handle() == 0) return std::nullopt;
  bool Hashed = true;
  const bool Read = FeedPackageContent(Package, [&Hash, &Hashed](const unsigned char* Data, std::size_t Count) {
    // The consumer cannot stop the walk, so a failed Add is remembered and later pieces skip
    // hashing; the flag is tested once the walk ends.
    Hashed = Hashed && Hash.Add({Data, Count});
  });
  // Sized beforehand to the algorithm's length, 32 bytes for SHA-256, as the room Finish fills.
  std::vector<unsigned char> Digest(DigestSize(Algorithm));
  if (!Read || !Hashed || !Hash.Finish(Digest)) return std::nullopt;
  return Digest;
}

}  // namespace

std::string PackageDigestProblem(const TFileReader& File, std::vector<unsigned char>& SignedContent) {
  const TCompoundFile Package(File);
  if (!Package.Problem().empty()) return Package.Problem();
  std::string Problem;
  const std::vector<unsigned char> Der = ReadSignatureStream(Package, Problem);
  if (!Problem.empty()) return Problem;

  // The signature decoded as the system decodes it: the same bytes that WinVerifyTrust reads.
  TMessage Message(CryptMsgOpenToDecode(Encoding, 0, 0, 0, nullptr, nullptr));
  // The whole signature goes in as one final update. ReadSignatureStream has capped it at 1 MiB,
  // so the cast to DWORD loses nothing.
  if (!Message || !CryptMsgUpdate(Message.get(), Der.data(), static_cast<DWORD>(Der.size()), TRUE))
    return "signature unreadable";
  const std::optional<std::vector<BYTE>> ContentType = MessageParam(Message.get(), CMSG_INNER_CONTENT_TYPE_PARAM);
  if (!ContentType || TextOf(*ContentType) != SpcIndirectDataOid)
    return "not an Authenticode signature";
  std::optional<std::vector<BYTE>> Content = MessageParam(Message.get(), CMSG_CONTENT_PARAM);
  if (!Content) return "not an Authenticode signature";
  // Asking for SipInfo refuses a statement made for another kind of file, such as a PE image.
  const std::optional<TSignedDigest> Signed = ReadSignedDigest(*Content, IndirectDataType::SipInfo, Problem);
  if (!Signed) return Problem;

  const std::optional<std::vector<unsigned char>> Digest = PackageDigest(Package, Signed->Algorithm);
  if (!Digest) return "file cannot be read";
  if (!std::ranges::equal(*Digest, Signed->Value)) return "package digest mismatch";
  // Handed over only on success, and after the comparison, because Signed->Value points into
  // Content.
  SignedContent = std::move(*Content);
  return "";
}

}  // namespace trust
