#pragma once
// SpcIndirectDataContent, what an Authenticode signature signs: the kind of file and the
// digest of its content.
//   SEQUENCE { SEQUENCE { OID data type, ANY }, SEQUENCE { AlgorithmIdentifier, OCTET STRING } }
// Platform-neutral: each system computes the digest with its own library.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace trust {

// The content of the DER object identifiers of the data types, each the kind of file whose
// content the digest covers.
namespace IndirectDataType {
// SPC_PE_IMAGE_DATAOBJ, 1.3.6.1.4.1.311.2.1.15: a PE/COFF image.
constexpr std::array<unsigned char, 10> PeImage = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0F};
// SPC_SIPINFO_OBJID, 1.3.6.1.4.1.311.2.1.30: a file that a subject interface package of the
// system hashes, here a Windows installer package.
constexpr std::array<unsigned char, 10> SipInfo = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x1E};
}  // namespace IndirectDataType

// The digests the signature test accepts: SHA-1 is refused (see signer_info.h).
enum class TDigestAlgorithm { Sha256, Sha384, Sha512 };
std::size_t DigestSize(TDigestAlgorithm Algorithm);

struct TSignedDigest {
  TDigestAlgorithm Algorithm;
  std::span<const unsigned char> Value;  // inside the bytes read
};

// The digest that the SpcIndirectDataContent in Encoded (the whole element, nothing after it)
// vouches for, when its data type is DataType. Otherwise nothing, and Problem says why: "not
// an Authenticode signature" (malformed, or made for another kind of file), "digest
// algorithm not accepted", or "signature unreadable" (a digest of the wrong size).
std::optional<TSignedDigest> ReadSignedDigest(std::span<const unsigned char> Encoded,
                                              std::span<const unsigned char> DataType, std::string& Problem);

}  // namespace trust
