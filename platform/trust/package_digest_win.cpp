#include "platform/trust/package_digest_win.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/trust/compound_file.h"
#include "platform/trust/crypt_message_win.h"
#include "platform/trust/indirect_data.h"
#include "platform/trust/msi_signature.h"

namespace trust {

namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
constexpr std::string_view SpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
// CryptHashData takes a 32-bit count.
constexpr std::size_t MaxHashPiece = std::size_t{1} << 30;

// A hash object of the system's provider of SHA-2 (in advapi32, which every program loads
// anyway), released with its provider.
class THashObject {
 public:
  explicit THashObject(ALG_ID Algorithm) {
    if (CryptAcquireContextW(&FProvider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
      CryptCreateHash(FProvider, Algorithm, 0, 0, &FHash);
  }
  THashObject(const THashObject&) = delete;
  THashObject& operator=(const THashObject&) = delete;
  ~THashObject() {
    if (FHash != 0) CryptDestroyHash(FHash);
    if (FProvider != 0) CryptReleaseContext(FProvider, 0);
  }
  HCRYPTHASH Handle() const { return FHash; }

 private:
  HCRYPTPROV FProvider = 0;
  HCRYPTHASH FHash = 0;
};

// A text parameter without its terminating null.
std::string_view TextOf(const std::vector<BYTE>& Parameter) {
  const char* Text = reinterpret_cast<const char*>(Parameter.data());
  return {Text, strnlen(Text, Parameter.size())};
}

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
  const THashObject Hash(AlgorithmId(Algorithm));
  if (Hash.Handle() == 0) return std::nullopt;
  bool Hashed = true;
  const bool Read = FeedPackageContent(Package, [&Hash, &Hashed](const unsigned char* Data, std::size_t Count) {
    for (std::size_t Done = 0; Done < Count && Hashed;) {
      const std::size_t Piece = std::min(Count - Done, MaxHashPiece);
      Hashed = CryptHashData(Hash.Handle(), Data + Done, static_cast<DWORD>(Piece), 0);
      Done += Piece;
    }
  });
  std::vector<unsigned char> Digest(DigestSize(Algorithm));
  DWORD Size = static_cast<DWORD>(Digest.size());
  if (!Read || !Hashed || !CryptGetHashParam(Hash.Handle(), HP_HASHVAL, Digest.data(), &Size, 0) ||
      Size != Digest.size())
    return std::nullopt;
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
  if (!Message || !CryptMsgUpdate(Message.get(), Der.data(), static_cast<DWORD>(Der.size()), TRUE))
    return "signature unreadable";
  const std::optional<std::vector<BYTE>> ContentType = MessageParam(Message.get(), CMSG_INNER_CONTENT_TYPE_PARAM);
  if (!ContentType || TextOf(*ContentType) != SpcIndirectDataOid)
    return "not an Authenticode signature";
  std::optional<std::vector<BYTE>> Content = MessageParam(Message.get(), CMSG_CONTENT_PARAM);
  if (!Content) return "not an Authenticode signature";
  const std::optional<TSignedDigest> Signed = ReadSignedDigest(*Content, IndirectDataType::SipInfo, Problem);
  if (!Signed) return Problem;

  const std::optional<std::vector<unsigned char>> Digest = PackageDigest(Package, Signed->Algorithm);
  if (!Digest) return "file cannot be read";
  if (!std::ranges::equal(*Digest, Signed->Value)) return "package digest mismatch";
  SignedContent = std::move(*Content);
  return "";
}

}  // namespace trust
