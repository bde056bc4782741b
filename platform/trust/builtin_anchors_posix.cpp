// A certificate described on POSIX systems without the signature test's OpenSSL module, which
// a program opens only when it has a file to check: the base64 and the SHA-256 come from GLib,
// which every program of ours links already, and the subject is read from the DER here. It
// is written in OpenSSL's one-line form, the way the signature test names a signer
// (X509_NAME_print_ex with XN_FLAG_ONELINE, UTF-8 kept as it is): attributes by their short
// names ("CN = Example Ltd, O = Example Ltd"), a value that holds , + < > ; or begins or ends
// with a blank (or begins with #) in quotes, " and \ escaped with \, control characters as
// \XX. Attributes of other kinds than the table's come as their dotted numbers.

#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/trust/builtin_anchors.h"
#include "platform/trust/der.h"

namespace trust {

namespace {

using TBytes = std::span<const unsigned char>;

constexpr unsigned char SetTag = 0x31;
constexpr unsigned char VersionTag = 0xA0;  // [0] EXPLICIT, before the serial number

// Attribute types by the content bytes of their object identifiers, with OpenSSL's short names.
struct TAttributeName {
  std::string_view Oid;
  const char* Name;
};
constexpr TAttributeName AttributeNames[] = {
    {"\x55\x04\x03", "CN"},
    {"\x55\x04\x04", "SN"},
    {"\x55\x04\x05", "serialNumber"},
    {"\x55\x04\x06", "C"},
    {"\x55\x04\x07", "L"},
    {"\x55\x04\x08", "ST"},
    {"\x55\x04\x09", "street"},
    {"\x55\x04\x0A", "O"},
    {"\x55\x04\x0B", "OU"},
    {"\x55\x04\x0C", "title"},
    {"\x55\x04\x0F", "businessCategory"},
    {"\x55\x04\x11", "postalCode"},
    {"\x55\x04\x2A", "GN"},
    {"\x55\x04\x61", "organizationIdentifier"},
    {"\x2A\x86\x48\x86\xF7\x0D\x01\x09\x01", "emailAddress"},
    {"\x09\x92\x26\x89\x93\xF2\x2C\x64\x01\x01", "UID"},
    {"\x09\x92\x26\x89\x93\xF2\x2C\x64\x01\x19", "DC"},
    {"\x2B\x06\x01\x04\x01\x82\x37\x3C\x02\x01\x01", "jurisdictionL"},
    {"\x2B\x06\x01\x04\x01\x82\x37\x3C\x02\x01\x02", "jurisdictionST"},
    {"\x2B\x06\x01\x04\x01\x82\x37\x3C\x02\x01\x03", "jurisdictionC"},
};

std::string_view AsText(TBytes Bytes) { return {reinterpret_cast<const char*>(Bytes.data()), Bytes.size()}; }

// "2.5.4.3" for the content bytes of an object identifier; nothing when they are malformed.
std::optional<std::string> DottedOid(TBytes Content) {
  std::string Text;
  std::uint64_t Arc = 0;
  int Bytes = 0;
  for (const unsigned char Byte : Content) {
    if (++Bytes > 9) return std::nullopt;  // beyond 63 bits
    Arc = (Arc << 7) | (Byte & 0x7F);
    if (Byte & 0x80) continue;
    if (Text.empty()) {
      const std::uint64_t First = Arc < 80 ? Arc / 40 : 2;
      Text = std::to_string(First) + '.' + std::to_string(Arc - 40 * First);
    } else {
      Text += '.' + std::to_string(Arc);
    }
    Arc = 0;
    Bytes = 0;
  }
  if (Text.empty() || Bytes != 0) return std::nullopt;
  return Text;
}

std::optional<std::string> AttributeName(TBytes Oid) {
  for (const TAttributeName& Known : AttributeNames)
    if (Known.Oid == AsText(Oid)) return Known.Name;
  return DottedOid(Oid);
}

// The characters of a string value; nothing for a type that is not text or a malformed one.
std::optional<std::u32string> Characters(const TDerElement& Value) {
  std::u32string Text;
  const TBytes Bytes = Value.Content;
  switch (Value.Tag) {
    case 0x12:  // NumericString
    case 0x13:  // PrintableString
    case 0x14:  // T61String, read as Latin-1 as OpenSSL does
    case 0x16:  // IA5String
    case 0x1A:  // VisibleString
      for (const unsigned char Byte : Bytes) Text += char32_t{Byte};
      return Text;
    case 0x1E:  // BMPString: UTF-16 code units, big-endian
      if (Bytes.size() % 2 != 0) return std::nullopt;
      for (std::size_t I = 0; I < Bytes.size(); I += 2) Text += char32_t(Bytes[I] << 8 | Bytes[I + 1]);
      return Text;
    case 0x1C:  // UniversalString: UCS-4, big-endian
      if (Bytes.size() % 4 != 0) return std::nullopt;
      for (std::size_t I = 0; I < Bytes.size(); I += 4) {
        const char32_t C = char32_t(Bytes[I]) << 24 | char32_t(Bytes[I + 1]) << 16 | char32_t(Bytes[I + 2]) << 8 |
                           char32_t(Bytes[I + 3]);
        if (C > 0x10FFFF) return std::nullopt;
        Text += C;
      }
      return Text;
    case 0x0C: {  // UTF8String
      for (std::size_t I = 0; I < Bytes.size();) {
        const unsigned char Lead = Bytes[I];
        const std::size_t Length = Lead < 0x80 ? 1 : Lead < 0xC2 ? 0 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : Lead < 0xF5 ? 4 : 0;
        if (Length == 0 || I + Length > Bytes.size()) return std::nullopt;
        char32_t C = Length == 1 ? Lead : Lead & (0x7F >> Length);
        for (std::size_t K = 1; K < Length; ++K) {
          if ((Bytes[I + K] & 0xC0) != 0x80) return std::nullopt;
          C = C << 6 | (Bytes[I + K] & 0x3F);
        }
        Text += C;
        I += Length;
      }
      return Text;
    }
    default:
      return std::nullopt;
  }
}

void AppendUtf8(std::string& Text, char32_t C) {
  if (C < 0x80) {
    Text += static_cast<char>(C);
  } else if (C < 0x800) {
    Text += static_cast<char>(0xC0 | C >> 6);
    Text += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Text += static_cast<char>(0xE0 | C >> 12);
    Text += static_cast<char>(0x80 | (C >> 6 & 0x3F));
    Text += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Text += static_cast<char>(0xF0 | C >> 18);
    Text += static_cast<char>(0x80 | (C >> 12 & 0x3F));
    Text += static_cast<char>(0x80 | (C >> 6 & 0x3F));
    Text += static_cast<char>(0x80 | (C & 0x3F));
  }
}

// A value as the one-line form writes it. Anything that is not text comes as # and the hex
// of its DER bytes.
std::string ValueText(const TDerElement& Value) {
  constexpr char Hex[] = "0123456789ABCDEF";
  const std::optional<std::u32string> Text = Characters(Value);
  std::string Written;
  if (!Text) {
    Written = '#';
    for (const unsigned char Byte : Value.Whole) {
      Written += Hex[Byte >> 4];
      Written += Hex[Byte & 0xF];
    }
    return Written;
  }
  bool Quoted = false;
  for (std::size_t I = 0; I < Text->size(); ++I) {
    const char32_t C = (*Text)[I];
    // A value of one character counts as its last.
    const bool Last = I + 1 == Text->size(), First = I == 0 && !Last;
    if (C >= 0x80) {
      AppendUtf8(Written, C);
    } else if (C == u'"' || C == u'\\') {
      Written += '\\';
      Written += static_cast<char>(C);
    } else if (C < 0x20 || C == 0x7F) {
      Written += '\\';
      Written += Hex[C >> 4];
      Written += Hex[C & 0xF];
    } else {
      Quoted = Quoted || std::u32string_view(U",+<>;").find(C) != std::u32string_view::npos ||
               (First && (C == U' ' || C == U'#')) || (Last && C == U' ');
      Written += static_cast<char>(C);
    }
  }
  return Quoted ? '"' + Written + '"' : Written;
}

// The subject of a certificate's DER bytes; nothing when they hold no certificate.
std::optional<std::string> SubjectOf(TBytes Der) {
  const std::optional<TDerElement> Certificate = ReadDerElement(Der);
  if (!Certificate || Certificate->Tag != DerTag::Sequence || Certificate->Whole.size() != Der.size())
    return std::nullopt;
  const std::optional<TDerElement> Signed = TDerSequenceReader(Certificate->Content).Next(DerTag::Sequence);
  if (!Signed) return std::nullopt;
  TDerSequenceReader Fields(Signed->Content);
  Fields.Next(VersionTag);
  std::optional<TDerElement> Subject;
  if (!Fields.Next(DerTag::Integer) || !Fields.Next(DerTag::Sequence) || !Fields.Next(DerTag::Sequence) ||
      !Fields.Next(DerTag::Sequence) || !(Subject = Fields.Next(DerTag::Sequence)))
    return std::nullopt;

  std::string Line;
  TDerSequenceReader Names(Subject->Content);
  while (!Names.AtEnd()) {
    const std::optional<TDerElement> Rdn = Names.Next(SetTag);
    if (!Rdn) return std::nullopt;
    if (!Line.empty()) Line += ", ";
    TDerSequenceReader Attributes(Rdn->Content);
    for (bool FirstOfRdn = true; !Attributes.AtEnd(); FirstOfRdn = false) {
      const std::optional<TDerElement> Attribute = Attributes.Next(DerTag::Sequence);
      if (!Attribute) return std::nullopt;
      TDerSequenceReader Parts(Attribute->Content);
      const std::optional<TDerElement> Type = Parts.Next(DerTag::ObjectIdentifier);
      if (!Type) return std::nullopt;
      const std::optional<TDerElement> Value = ReadDerElement(Attribute->Content.subspan(Type->Whole.size()));
      const std::optional<std::string> Name = AttributeName(Type->Content);
      if (!Value || !Name) return std::nullopt;
      if (!FirstOfRdn) Line += " + ";
      Line += *Name + " = " + ValueText(*Value);
    }
  }
  return Line;
}

struct TGFree {
  void operator()(void* Memory) const { g_free(Memory); }
};
struct TChecksumFree {
  void operator()(GChecksum* Checksum) const { g_checksum_free(Checksum); }
};

}  // namespace

bool DescribeCertificateBlock(std::string_view Block, TCertificateDescription& Description) {
  // The base64 between the block's first and last line, without its line breaks.
  const std::size_t BodyStart = Block.find('\n'), BodyEnd = Block.rfind("-----END");
  if (BodyStart == std::string_view::npos || BodyEnd < BodyStart) return false;
  std::string Base64;
  for (const char C : Block.substr(BodyStart, BodyEnd - BodyStart))
    if (!g_ascii_isspace(C)) Base64 += C;
  gsize Size = 0;
  const std::unique_ptr<guchar, TGFree> Der(g_base64_decode(Base64.c_str(), &Size));
  const TBytes Bytes(Der.get(), Size);
  const std::optional<std::string> Subject = SubjectOf(Bytes);
  if (!Subject) return false;

  const std::unique_ptr<GChecksum, TChecksumFree> Checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(Checksum.get(), Bytes.data(), static_cast<gssize>(Bytes.size()));
  guint8 Digest[32];
  gsize DigestSize = sizeof Digest;
  g_checksum_get_digest(Checksum.get(), Digest, &DigestSize);
  Description.Subject = *Subject;
  Description.Sha256 = FingerprintText(std::span(Digest, DigestSize));
  return true;
}

}  // namespace trust
