/*
 * Reads Authenticode signatures from PE images and installer packages, and compares the digest
 * each one signs with the digest of the file itself. The two readers find the signature in their
 * own way, then both pass it to TakeSignature with a callback that yields the bytes the digest
 * covers. The PKCS#7 signature value is not verified here: the result's Feed supplies the bytes it
 * was made over. For images, the layout checks must come before hashing, because FeedImage
 * subtracts offsets without checking them.
 */
#include "platform/trust/authenticode.h"

#include <openssl/objects.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/trust/compound_file.h"
#include "platform/trust/der.h"
#include "platform/trust/indirect_data.h"
#include "platform/trust/little_endian.h"
#include "platform/trust/msi_signature.h"
#include "platform/trust/portable_executable.h"

namespace trust {

namespace {

// The "PE" signature with its two zero bytes, which stands just before the COFF header.
constexpr std::size_t PeSignatureSize = 4;
constexpr std::size_t CoffHeaderSize = 20;
constexpr std::size_t SectionHeaderSize = 40;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
// Offsets inside the optional header.
constexpr std::size_t SizeOfHeadersOffset = 60;
constexpr std::size_t CheckSumOffset = 64;
// PE32+ has wider address and size fields, so its data directories start 16 bytes later.
constexpr std::size_t Pe32DirectoriesOffset = 96;
constexpr std::size_t Pe32PlusDirectoriesOffset = 112;
constexpr std::size_t DirectoryEntrySize = 8;
constexpr std::uint32_t CertificateTableIndex = 4;

// Length (4 bytes), revision (2) and type (2), ahead of the signature itself.
constexpr std::size_t WinCertificateHeaderSize = 8;
constexpr std::uint16_t WinCertRevision2 = 0x0200;
constexpr std::uint16_t WinCertTypePkcsSignedData = 0x0002;
constexpr std::uint64_t CertificateAlignment = 8;
// Real signatures, certificates and timestamps included, stay far below this; the bound
// keeps a hostile table from costing memory.
constexpr std::size_t MaxSignatureSize = 1024 * 1024;

constexpr const char* SpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";

// Hands what a signature's digest covers to a consumer; false when the file cannot be read.
using TCoveredContent = std::function<bool(const TFileReader::TConsumer& Consume)>;

// Where the parts the image digest leaves out lie.
struct TImageLayout {
  std::uint64_t CheckSumAt = 0;          // 4 bytes
  std::uint64_t CertificateEntryAt = 0;  // 8 bytes
  // FeedImage relies on the certificate table starting at or after this.
  std::uint64_t HeadersEnd = 0;          // SizeOfHeaders, or the end of the section table if later
  std::uint64_t SectionsEnd = 0;         // end of the furthest section data
  std::uint64_t TableOffset = 0;
  std::uint64_t TableSize = 0;
};

// Fills Layout from the headers and returns false when they are malformed or cannot be read. The
// table's offset and size are taken as the file states them; ReadAuthenticodeSignature checks
// them.
bool ReadLayout(const TFileReader& File, TImageLayout& Layout) {
  std::optional<std::uint64_t> PeOffset = PeHeaderOffset(File);
  if (!PeOffset) return false;
  unsigned char Coff[CoffHeaderSize];
  if (!File.Read(*PeOffset + PeSignatureSize, sizeof Coff, Coff)) return false;
  std::uint16_t SectionCount = Le16(Coff + 2);
  std::uint16_t OptionalHeaderSize = Le16(Coff + 16);

  std::uint64_t OptionalAt = *PeOffset + PeSignatureSize + CoffHeaderSize;
  std::vector<unsigned char> Optional;
  if (!File.Read(OptionalAt, OptionalHeaderSize, Optional) || OptionalHeaderSize < 2) return false;
  std::uint16_t Magic = Le16(Optional.data());
  std::size_t DirectoriesAt;
  if (Magic == Pe32Magic) {
    DirectoriesAt = Pe32DirectoriesOffset;
  } else if (Magic == Pe32PlusMagic) {
    DirectoriesAt = Pe32PlusDirectoriesOffset;
  } else {
    return false;
  }
  // Puts the fixed fields read below inside the buffer, and keeps the subtraction in the directory
  // count check from wrapping.
  if (OptionalHeaderSize < DirectoriesAt) return false;
  // The number of directories is the last field before them, at offset 92 in PE32 and 108 in
  // PE32+.
  std::uint32_t DirectoryCount = Le32(Optional.data() + DirectoriesAt - 4);
  // Four entries come first: 96 + 4 * 8 = 128 in PE32, 144 in PE32+.
  std::size_t EntryAt = DirectoriesAt + CertificateTableIndex * DirectoryEntrySize;
  // The entry must be among those declared, and all those declared must fit the header. A PE32
  // header of 224 bytes has room for (224 - 96) / 8 = 16. Together the two tests put the entry's 8
  // bytes inside Optional.
  if (DirectoryCount <= CertificateTableIndex ||
      DirectoryCount > (OptionalHeaderSize - DirectoriesAt) / DirectoryEntrySize)
    return false;

  Layout.CheckSumAt = OptionalAt + CheckSumOffset;
  Layout.CertificateEntryAt = OptionalAt + EntryAt;
  // Unlike the other directories, this one holds a file offset and not an address in the loaded
  // image, so it is used without translation.
  Layout.TableOffset = Le32(Optional.data() + EntryAt);
  Layout.TableSize = Le32(Optional.data() + EntryAt + 4);

  std::uint64_t SectionsAt = OptionalAt + OptionalHeaderSize;
  std::uint64_t SectionTableEnd = SectionsAt + std::uint64_t{SectionCount} * SectionHeaderSize;
  // The larger of the two, so that a small SizeOfHeaders cannot let the certificate table lie over
  // the section headers.
  Layout.HeadersEnd = std::max<std::uint64_t>(Le32(Optional.data() + SizeOfHeadersOffset), SectionTableEnd);
  for (std::uint16_t Index = 0; Index < SectionCount; ++Index) {
    unsigned char Section[SectionHeaderSize];
    if (!File.Read(SectionsAt + std::uint64_t{Index} * SectionHeaderSize, sizeof Section, Section)) return false;
    std::uint64_t RawSize = Le32(Section + 16);
    std::uint64_t RawAt = Le32(Section + 20);
    // A section without data in the file has no meaningful offset and is passed over. The sum is
    // made in 64 bits, where two 32-bit values cannot overflow.
    if (RawSize > 0) Layout.SectionsEnd = std::max(Layout.SectionsEnd, RawAt + RawSize);
  }
  return true;
}

// What the Authenticode image digest covers: every byte before the certificate table except
// the CheckSum field and the certificate-table directory entry. Hashing the file in one run
// covers the headers, every section, and any data between the last section and the table.
bool FeedImage(const TFileReader& File, const TImageLayout& Layout, const TFileReader::TConsumer& Consume) {
  // Three runs around two gaps. The lengths cannot wrap: the directory entry lies at least 64
  // bytes after CheckSum, and the caller has already refused a table that starts before
  // HeadersEnd, which is never less than EntryEnd. Calling this before that check would break the
  // last run.
  const std::uint64_t CheckSumEnd = Layout.CheckSumAt + 4;
  const std::uint64_t EntryEnd = Layout.CertificateEntryAt + DirectoryEntrySize;
  return File.Stream(0, Layout.CheckSumAt, Consume) &&
         File.Stream(CheckSumEnd, Layout.CertificateEntryAt - CheckSumEnd, Consume) &&
         File.Stream(EntryEnd, Layout.TableOffset - EntryEnd, Consume);
}

const EVP_MD* EvpDigest(TDigestAlgorithm Algorithm) {
  switch (Algorithm) {
    case TDigestAlgorithm::Sha256:
      return EVP_sha256();
    case TDigestAlgorithm::Sha384:
      return EVP_sha384();
    case TDigestAlgorithm::Sha512:
      return EVP_sha512();
  }
  return nullptr;
}

// The Authenticode signature in Der (a PKCS#7 SignedData that fills it exactly) whose
// SpcIndirectDataContent names DataType, when the digest it signs is the digest of what
// Covered yields; Mismatch names the fault when it is not.
TSignedFile TakeSignature(std::span<const unsigned char> Der, std::span<const unsigned char> DataType,
                          const TCoveredContent& Covered, const char* Mismatch) {
  // Result owns the parsed structure from here on, so every early return frees it.
  TSignedFile Result;
  const unsigned char* Cursor = Der.data();
  Result.SignedData.reset(d2i_PKCS7(nullptr, &Cursor, static_cast<long>(Der.size())));
  // Bytes after the structure would be covered by neither the signature nor the image digest, so
  // they are refused.
  if (!Result.SignedData || Cursor != Der.data() + Der.size()) return SignatureRefused("signature unreadable");
  PKCS7* SignedData = Result.SignedData.get();
  // The 1 makes OpenSSL read the text as a dotted number only, not as a name.
  TAsn1ObjectPtr IndirectDataType(OBJ_txt2obj(SpcIndirectDataOid, 1));
  if (!PKCS7_type_is_signed(SignedData) || SignedData->d.sign == nullptr ||
      SignedData->d.sign->contents == nullptr || !IndirectDataType ||
      OBJ_cmp(SignedData->d.sign->contents->type, IndirectDataType.get()) != 0)
    return SignatureRefused("not an Authenticode signature");
  // OpenSSL has no type of its own for this content, so it keeps it as a generic ASN.1 value. For
  // a sequence, that value's data is the whole element, tag and length included.
  ASN1_TYPE* Content = SignedData->d.sign->contents->d.other;
  if (Content == nullptr || Content->type != V_ASN1_SEQUENCE) return SignatureRefused("not an Authenticode signature");
  const std::span<const unsigned char> Indirect(Content->value.sequence->data,
                                                static_cast<std::size_t>(Content->value.sequence->length));
  std::string Problem;
  // The signature itself says which algorithm and digest to expect, so it must be read before the
  // file can be hashed.
  const std::optional<TSignedDigest> Signed = ReadSignedDigest(Indirect, DataType, Problem);
  if (!Signed) return SignatureRefused(std::move(Problem));

  TMdContextPtr Context(EVP_MD_CTX_new());
  if (!Context || EVP_DigestInit_ex(Context.get(), EvpDigest(Signed->Algorithm), nullptr) != 1)
    return SignatureRefused("signature unreadable");
  const auto Hash = [&Context](const unsigned char* Data, std::size_t Count) {
    EVP_DigestUpdate(Context.get(), Data, Count);
  };
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int DigestSize = 0;
  // Covered runs here and is not kept, so it may refer to the caller's local variables.
  if (!Covered(Hash) || EVP_DigestFinal_ex(Context.get(), Digest, &DigestSize) != 1)
    return SignatureRefused("file cannot be read");
  // Compares lengths as well as bytes, so a shortened digest does not match.
  if (!std::ranges::equal(std::span<const unsigned char>(Digest, DigestSize), Signed->Value))
    return SignatureRefused(Mismatch);

  // Authenticode signs the content of SpcIndirectDataContent without its tag and length.
  const std::span<const unsigned char> SignedContent = ReadDerElement(Indirect)->Content;
  // The span points into the structure that Result.SignedData owns, not into Der, so the caller's
  // buffer may go away but SignedData must live as long as Feed is used.
  Result.Feed = [SignedContent](EVP_MD_CTX* Digest) {
    return EVP_DigestUpdate(Digest, SignedContent.data(), SignedContent.size()) == 1;
  };
  return Result;
}

}  // namespace

TSignedFile ReadAuthenticodeSignature(const TFileReader& File) {
  TImageLayout Layout;
  if (!ReadLayout(File, Layout)) return SignatureRefused("malformed PE header");
  // Both zero is how an unsigned image looks. With only one of them zero, the checks below refuse
  // the file as malformed.
  if (Layout.TableOffset == 0 && Layout.TableSize == 0) return SignatureRefused("no signature");
  if (!File.Contains(Layout.TableOffset, Layout.TableSize))
    return SignatureRefused("certificate table outside the file");
  // Also what makes the subtractions in FeedImage valid, so it must stay ahead of TakeSignature.
  if (Layout.TableOffset < Layout.HeadersEnd || Layout.TableOffset < Layout.SectionsEnd)
    return SignatureRefused("certificate table overlaps the image");
  if (Layout.TableOffset % CertificateAlignment != 0) return SignatureRefused("certificate table misaligned");
  // The digest stops where the table starts, so bytes after the table would go unnoticed.
  if (Layout.TableOffset + Layout.TableSize != File.Size()) return SignatureRefused("data after certificate table");

  unsigned char Header[WinCertificateHeaderSize];
  if (Layout.TableSize < WinCertificateHeaderSize || !File.Read(Layout.TableOffset, sizeof Header, Header))
    return SignatureRefused("certificate table invalid");
  std::uint32_t Length = Le32(Header);
  // Length counts its own 8-byte header; the lower bound keeps BlobSize from wrapping.
  if (Length < WinCertificateHeaderSize || Length > Layout.TableSize)
    return SignatureRefused("certificate table invalid");
  if (Le16(Header + 4) != WinCertRevision2) return SignatureRefused("unsupported certificate revision");
  if (Le16(Header + 6) != WinCertTypePkcsSignedData) return SignatureRefused("unsupported certificate type");
  std::size_t BlobSize = Length - WinCertificateHeaderSize;
  if (BlobSize > MaxSignatureSize) return SignatureRefused("signature too large");
  std::vector<unsigned char> Blob;
  if (!File.Read(Layout.TableOffset + WinCertificateHeaderSize, BlobSize, Blob))
    return SignatureRefused("file cannot be read");

  std::optional<std::size_t> SignatureSize = DerElementSize(Blob);
  // The signature may be shorter than the blob, because some signers count the alignment bytes in
  // Length.
  if (!SignatureSize || *SignatureSize > BlobSize) return SignatureRefused("signature unreadable");
  // After the signature only alignment may follow: fewer than 8 bytes, all zero.
  std::uint64_t SignatureEnd = Layout.TableOffset + WinCertificateHeaderSize + *SignatureSize;
  // Measured to the end of the table, so it does not matter whether Length includes the padding.
  // In a table of 1512 bytes, a signature of 1499 ends at 8 + 1499 = 1507 and leaves 5.
  std::uint64_t PaddingSize = Layout.TableOffset + Layout.TableSize - SignatureEnd;
  unsigned char Padding[CertificateAlignment];
  // Must come before the read, since Padding holds only 8 bytes.
  if (PaddingSize >= CertificateAlignment) return SignatureRefused("junk in certificate table");
  if (!File.Read(SignatureEnd, PaddingSize, Padding)) return SignatureRefused("file cannot be read");
  if (std::any_of(Padding, Padding + PaddingSize, [](unsigned char Byte) { return Byte != 0; }))
    return SignatureRefused("junk in certificate table");

  // Passes the signature without its padding, because TakeSignature wants the bytes to be filled
  // exactly.
  TSignedFile Result = TakeSignature(
      std::span<const unsigned char>(Blob).first(*SignatureSize), IndirectDataType::PeImage,
      [&File, &Layout](const TFileReader::TConsumer& Consume) { return FeedImage(File, Layout, Consume); },
      "image digest mismatch");
  // The table ends the file, so on success the length is that of the whole file; a refusal is
  // returned as it is.
  if (Result.Refusal.empty()) Result.SignedLength = File.Size();
  return Result;
}

// Works like the image reader, but the compound file's structure decides where the signature is
// and what the digest covers. Package's own problem is looked at first, so the signature stream is
// sought only in a package whose structure was accepted.
TSignedFile ReadPackageSignature(const TFileReader& File) {
  const TCompoundFile Package(File);
  if (!Package.Problem().empty()) return SignatureRefused(Package.Problem());
  std::string Problem;
  const std::vector<unsigned char> Der = ReadSignatureStream(Package, Problem);
  if (!Problem.empty()) return SignatureRefused(std::move(Problem));
  TSignedFile Result = TakeSignature(
      Der, IndirectDataType::SipInfo,
      [&Package](const TFileReader::TConsumer& Consume) { return FeedPackageContent(Package, Consume); },
      "package digest mismatch");
  if (Result.Refusal.empty()) Result.SignedLength = File.Size();
  return Result;
}

}  // namespace trust
