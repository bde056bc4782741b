#include "platform/trust/authenticode.h"

#include <openssl/objects.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/trust/der.h"

namespace trust {

namespace {

constexpr std::size_t DosHeaderSize = 64;
constexpr std::size_t NewHeaderPointerOffset = 0x3C;
constexpr std::size_t PeSignatureSize = 4;
constexpr std::size_t CoffHeaderSize = 20;
constexpr std::size_t SectionHeaderSize = 40;
constexpr std::uint16_t Pe32Magic = 0x10B;
constexpr std::uint16_t Pe32PlusMagic = 0x20B;
// Offsets inside the optional header.
constexpr std::size_t SizeOfHeadersOffset = 60;
constexpr std::size_t CheckSumOffset = 64;
constexpr std::size_t Pe32DirectoriesOffset = 96;
constexpr std::size_t Pe32PlusDirectoriesOffset = 112;
constexpr std::size_t DirectoryEntrySize = 8;
constexpr std::uint32_t CertificateTableIndex = 4;

constexpr std::size_t WinCertificateHeaderSize = 8;
constexpr std::uint16_t WinCertRevision2 = 0x0200;
constexpr std::uint16_t WinCertTypePkcsSignedData = 0x0002;
constexpr std::uint64_t CertificateAlignment = 8;
// Real signatures, certificates and timestamps included, stay far below this; the bound
// keeps a hostile table from costing memory.
constexpr std::size_t MaxSignatureSize = 1024 * 1024;

constexpr const char* SpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
// The content of the DER object identifier 1.3.6.1.4.1.311.2.1.15 (SPC_PE_IMAGE_DATAOBJ).
constexpr std::array<unsigned char, 10> SpcPeImageDataOid = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x02, 0x01, 0x0F};

std::uint16_t Le16(const unsigned char* Data) { return static_cast<std::uint16_t>(Data[0] | (Data[1] << 8)); }
std::uint32_t Le32(const unsigned char* Data) {
  return static_cast<std::uint32_t>(Data[0]) | (static_cast<std::uint32_t>(Data[1]) << 8) |
         (static_cast<std::uint32_t>(Data[2]) << 16) | (static_cast<std::uint32_t>(Data[3]) << 24);
}

TSignedFile Refused(std::string Reason) {
  TSignedFile Result;
  Result.Refusal = std::move(Reason);
  return Result;
}

// Where the parts the image digest leaves out lie.
struct TImageLayout {
  std::uint64_t CheckSumAt = 0;          // 4 bytes
  std::uint64_t CertificateEntryAt = 0;  // 8 bytes
  std::uint64_t HeadersEnd = 0;          // SizeOfHeaders, or the end of the section table if later
  std::uint64_t SectionsEnd = 0;         // end of the furthest section data
  std::uint64_t TableOffset = 0;
  std::uint64_t TableSize = 0;
};

std::optional<std::uint64_t> PeHeaderOffset(const TFileReader& File) {
  unsigned char Dos[DosHeaderSize];
  if (!File.Read(0, sizeof Dos, Dos) || Dos[0] != 'M' || Dos[1] != 'Z') return std::nullopt;
  std::uint64_t Offset = Le32(Dos + NewHeaderPointerOffset);
  unsigned char Signature[PeSignatureSize];
  if (!File.Read(Offset, sizeof Signature, Signature) || std::memcmp(Signature, "PE\0\0", PeSignatureSize) != 0)
    return std::nullopt;
  return Offset;
}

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
  if (OptionalHeaderSize < DirectoriesAt) return false;
  std::uint32_t DirectoryCount = Le32(Optional.data() + DirectoriesAt - 4);
  std::size_t EntryAt = DirectoriesAt + CertificateTableIndex * DirectoryEntrySize;
  if (DirectoryCount <= CertificateTableIndex ||
      DirectoryCount > (OptionalHeaderSize - DirectoriesAt) / DirectoryEntrySize)
    return false;

  Layout.CheckSumAt = OptionalAt + CheckSumOffset;
  Layout.CertificateEntryAt = OptionalAt + EntryAt;
  Layout.TableOffset = Le32(Optional.data() + EntryAt);
  Layout.TableSize = Le32(Optional.data() + EntryAt + 4);

  std::uint64_t SectionsAt = OptionalAt + OptionalHeaderSize;
  std::uint64_t SectionTableEnd = SectionsAt + std::uint64_t{SectionCount} * SectionHeaderSize;
  Layout.HeadersEnd = std::max<std::uint64_t>(Le32(Optional.data() + SizeOfHeadersOffset), SectionTableEnd);
  for (std::uint16_t Index = 0; Index < SectionCount; ++Index) {
    unsigned char Section[SectionHeaderSize];
    if (!File.Read(SectionsAt + std::uint64_t{Index} * SectionHeaderSize, sizeof Section, Section)) return false;
    std::uint64_t RawSize = Le32(Section + 16);
    std::uint64_t RawAt = Le32(Section + 20);
    if (RawSize > 0) Layout.SectionsEnd = std::max(Layout.SectionsEnd, RawAt + RawSize);
  }
  return true;
}

// The image digest and its algorithm, from SpcIndirectDataContent:
//   SEQUENCE { SEQUENCE { OID SPC_PE_IMAGE_DATAOBJ, ANY }, SEQUENCE { AlgorithmIdentifier, OCTET STRING } }
struct TSignedImageDigest {
  int Nid = NID_undef;
  std::span<const unsigned char> Value;
};

std::optional<TSignedImageDigest> ReadSignedImageDigest(std::span<const unsigned char> Content) {
  TDerSequenceReader Indirect(Content);
  std::optional<TDerElement> Data = Indirect.Next(DerTag::Sequence);
  std::optional<TDerElement> DigestInfo = Indirect.Next(DerTag::Sequence);
  if (!Data || !DigestInfo || !Indirect.AtEnd()) return std::nullopt;
  std::optional<TDerElement> DataType = TDerSequenceReader(Data->Content).Next(DerTag::ObjectIdentifier);
  if (!DataType || !std::ranges::equal(DataType->Content, SpcPeImageDataOid)) return std::nullopt;

  TDerSequenceReader Digest(DigestInfo->Content);
  std::optional<TDerElement> Algorithm = Digest.Next(DerTag::Sequence);
  std::optional<TDerElement> Value = Digest.Next(DerTag::OctetString);
  if (!Algorithm || !Value || !Digest.AtEnd()) return std::nullopt;
  TDerSequenceReader AlgorithmParts(Algorithm->Content);
  std::optional<TDerElement> AlgorithmOid = AlgorithmParts.Next(DerTag::ObjectIdentifier);
  if (!AlgorithmOid) return std::nullopt;
  AlgorithmParts.Next(DerTag::Null);
  if (!AlgorithmParts.AtEnd()) return std::nullopt;

  const unsigned char* Cursor = AlgorithmOid->Whole.data();
  TAsn1ObjectPtr Oid(d2i_ASN1_OBJECT(nullptr, &Cursor, static_cast<long>(AlgorithmOid->Whole.size())));
  if (!Oid) return std::nullopt;
  return TSignedImageDigest{OBJ_obj2nid(Oid.get()), Value->Content};
}

// The Authenticode image digest: every byte before the certificate table except the
// CheckSum field and the certificate-table directory entry. Hashing the file in one run
// covers the headers, every section, and any data between the last section and the table.
bool ComputeImageDigest(const TFileReader& File, const TImageLayout& Layout, const EVP_MD* Algorithm,
                        std::vector<unsigned char>& Digest) {
  TMdContextPtr Context(EVP_MD_CTX_new());
  if (!Context || EVP_DigestInit_ex(Context.get(), Algorithm, nullptr) != 1) return false;
  auto Hash = [&Context](const unsigned char* Data, std::size_t Count) {
    EVP_DigestUpdate(Context.get(), Data, Count);
  };
  const std::uint64_t CheckSumEnd = Layout.CheckSumAt + 4;
  const std::uint64_t EntryEnd = Layout.CertificateEntryAt + DirectoryEntrySize;
  if (!File.Stream(0, Layout.CheckSumAt, Hash) ||
      !File.Stream(CheckSumEnd, Layout.CertificateEntryAt - CheckSumEnd, Hash) ||
      !File.Stream(EntryEnd, Layout.TableOffset - EntryEnd, Hash))
    return false;
  Digest.resize(EVP_MAX_MD_SIZE);
  unsigned int Size = 0;
  if (EVP_DigestFinal_ex(Context.get(), Digest.data(), &Size) != 1) return false;
  Digest.resize(Size);
  return true;
}

}  // namespace

bool LooksLikePortableExecutable(const TFileReader& File) { return PeHeaderOffset(File).has_value(); }

TSignedFile ReadAuthenticodeSignature(const TFileReader& File) {
  TImageLayout Layout;
  if (!ReadLayout(File, Layout)) return Refused("malformed PE header");
  if (Layout.TableOffset == 0 && Layout.TableSize == 0) return Refused("no signature");
  if (!File.Contains(Layout.TableOffset, Layout.TableSize)) return Refused("certificate table outside the file");
  if (Layout.TableOffset < Layout.HeadersEnd || Layout.TableOffset < Layout.SectionsEnd)
    return Refused("certificate table overlaps the image");
  if (Layout.TableOffset % CertificateAlignment != 0) return Refused("certificate table misaligned");
  if (Layout.TableOffset + Layout.TableSize != File.Size()) return Refused("data after certificate table");

  unsigned char Header[WinCertificateHeaderSize];
  if (Layout.TableSize < WinCertificateHeaderSize || !File.Read(Layout.TableOffset, sizeof Header, Header))
    return Refused("certificate table invalid");
  std::uint32_t Length = Le32(Header);
  if (Length < WinCertificateHeaderSize || Length > Layout.TableSize) return Refused("certificate table invalid");
  if (Le16(Header + 4) != WinCertRevision2) return Refused("unsupported certificate revision");
  if (Le16(Header + 6) != WinCertTypePkcsSignedData) return Refused("unsupported certificate type");
  std::size_t BlobSize = Length - WinCertificateHeaderSize;
  if (BlobSize > MaxSignatureSize) return Refused("signature too large");
  std::vector<unsigned char> Blob;
  if (!File.Read(Layout.TableOffset + WinCertificateHeaderSize, BlobSize, Blob)) return Refused("file cannot be read");

  std::optional<std::size_t> SignatureSize = DerElementSize(Blob);
  if (!SignatureSize || *SignatureSize > BlobSize) return Refused("signature unreadable");
  // After the signature only alignment may follow: fewer than 8 bytes, all zero.
  std::uint64_t SignatureEnd = Layout.TableOffset + WinCertificateHeaderSize + *SignatureSize;
  std::uint64_t PaddingSize = Layout.TableOffset + Layout.TableSize - SignatureEnd;
  unsigned char Padding[CertificateAlignment];
  if (PaddingSize >= CertificateAlignment) return Refused("junk in certificate table");
  if (!File.Read(SignatureEnd, PaddingSize, Padding)) return Refused("file cannot be read");
  if (std::any_of(Padding, Padding + PaddingSize, [](unsigned char Byte) { return Byte != 0; }))
    return Refused("junk in certificate table");

  TSignedFile Result;
  const unsigned char* Cursor = Blob.data();
  Result.SignedData.reset(d2i_PKCS7(nullptr, &Cursor, static_cast<long>(*SignatureSize)));
  if (!Result.SignedData || Cursor != Blob.data() + *SignatureSize) return Refused("signature unreadable");
  PKCS7* SignedData = Result.SignedData.get();
  TAsn1ObjectPtr IndirectDataType(OBJ_txt2obj(SpcIndirectDataOid, 1));
  if (!PKCS7_type_is_signed(SignedData) || SignedData->d.sign == nullptr ||
      SignedData->d.sign->contents == nullptr || !IndirectDataType ||
      OBJ_cmp(SignedData->d.sign->contents->type, IndirectDataType.get()) != 0)
    return Refused("not an Authenticode signature");
  ASN1_TYPE* Content = SignedData->d.sign->contents->d.other;
  if (Content == nullptr || Content->type != V_ASN1_SEQUENCE) return Refused("not an Authenticode signature");
  std::optional<TDerElement> Indirect = ReadDerElement(
      std::span<const unsigned char>(Content->value.sequence->data, static_cast<std::size_t>(Content->value.sequence->length)));
  if (!Indirect) return Refused("not an Authenticode signature");
  std::optional<TSignedImageDigest> Signed = ReadSignedImageDigest(Indirect->Content);
  if (!Signed) return Refused("not an Authenticode signature");

  if (!IsAcceptedDigest(Signed->Nid)) return Refused("digest algorithm not accepted");
  const EVP_MD* Algorithm = EVP_get_digestbynid(Signed->Nid);
  if (Algorithm == nullptr || static_cast<std::size_t>(EVP_MD_get_size(Algorithm)) != Signed->Value.size())
    return Refused("signature unreadable");
  std::vector<unsigned char> Digest;
  if (!ComputeImageDigest(File, Layout, Algorithm, Digest)) return Refused("file cannot be read");
  if (!std::ranges::equal(Digest, Signed->Value)) return Refused("image digest mismatch");

  // Authenticode signs the content of SpcIndirectDataContent without its tag and length.
  std::span<const unsigned char> SignedContent = Indirect->Content;
  Result.SignedLength = File.Size();
  Result.Feed = [SignedContent](EVP_MD_CTX* Digest) {
    return EVP_DigestUpdate(Digest, SignedContent.data(), SignedContent.size()) == 1;
  };
  return Result;
}

}  // namespace trust
