/*
 * Takes the signed statement apart from the outside in and yields the digest it names, without
 * computing one. ReadSignedDigest checks the outer structure, then the data type, then the
 * algorithm and the digest's length. AlgorithmOf and DigestSize tie an accepted identifier to the
 * length its digest must have, so a result always pairs an accepted algorithm with a value of
 * matching size.
 */
#include "platform/trust/indirect_data.h"

#include <algorithm>

#include "platform/trust/der.h"

namespace trust {

namespace {

// The content of the DER object identifiers of SHA-256, SHA-384 and SHA-512
// (2.16.840.1.101.3.4.2.1, .2, .3).
constexpr std::array<unsigned char, 9> Sha256Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr std::array<unsigned char, 9> Sha384Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};
constexpr std::array<unsigned char, 9> Sha512Oid = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};

// Compares the whole identifier, length included; any other algorithm yields nothing, which the
// caller reports as not accepted.
std::optional<TDigestAlgorithm> AlgorithmOf(std::span<const unsigned char> Oid) {
  if (std::ranges::equal(Oid, Sha256Oid)) return TDigestAlgorithm::Sha256;
  if (std::ranges::equal(Oid, Sha384Oid)) return TDigestAlgorithm::Sha384;
  if (std::ranges::equal(Oid, Sha512Oid)) return TDigestAlgorithm::Sha512;
  return std::nullopt;
}

}  // namespace

std::size_t DigestSize(TDigestAlgorithm Algorithm) {
  switch (Algorithm) {
    case TDigestAlgorithm::Sha256:
      return 32;
    case TDigestAlgorithm::Sha384:
      return 48;
    case TDigestAlgorithm::Sha512:
      return 64;
  }
  return 0;
}

std::optional<TSignedDigest> ReadSignedDigest(std::span<const unsigned char> Encoded,
                                              std::span<const unsigned char> DataType, std::string& Problem) {
  // Set in advance, so that each early return on a structural fault reports this text; the later
  // failures replace it.
  Problem = "not an Authenticode signature";
  std::optional<TDerElement> Indirect = ReadDerElement(Encoded);
  // Comparing the element's full size with the input refuses bytes after the sequence.
  if (!Indirect || Indirect->Tag != DerTag::Sequence || Indirect->Whole.size() != Encoded.size()) return std::nullopt;
  TDerSequenceReader Parts(Indirect->Content);
  std::optional<TDerElement> Data = Parts.Next(DerTag::Sequence);
  std::optional<TDerElement> DigestInfo = Parts.Next(DerTag::Sequence);
  if (!Data || !DigestInfo || !Parts.AtEnd()) return std::nullopt;
  // Only the identifier is compared; the value that may follow it in the data sequence is not
  // examined.
  std::optional<TDerElement> Type = TDerSequenceReader(Data->Content).Next(DerTag::ObjectIdentifier);
  if (!Type || !std::ranges::equal(Type->Content, DataType)) return std::nullopt;

  TDerSequenceReader Digest(DigestInfo->Content);
  std::optional<TDerElement> Algorithm = Digest.Next(DerTag::Sequence);
  std::optional<TDerElement> Value = Digest.Next(DerTag::OctetString);
  if (!Algorithm || !Value || !Digest.AtEnd()) return std::nullopt;
  TDerSequenceReader AlgorithmParts(Algorithm->Content);
  std::optional<TDerElement> AlgorithmOid = AlgorithmParts.Next(DerTag::ObjectIdentifier);
  if (!AlgorithmOid) return std::nullopt;
  // The result is dropped because the NULL parameters may be there or not; AtEnd then refuses
  // anything else that is left.
  AlgorithmParts.Next(DerTag::Null);
  if (!AlgorithmParts.AtEnd()) return std::nullopt;

  std::optional<TDigestAlgorithm> Accepted = AlgorithmOf(AlgorithmOid->Content);
  if (!Accepted) {
    Problem = "digest algorithm not accepted";
    return std::nullopt;
  }
  if (Value->Content.size() != DigestSize(*Accepted)) {
    Problem = "signature unreadable";
    return std::nullopt;
  }
  Problem.clear();
  // Value is a view into Encoded, so the caller must keep those bytes alive while using the
  // result.
  return TSignedDigest{*Accepted, Value->Content};
}

}  // namespace trust
