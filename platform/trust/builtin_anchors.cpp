/*
 * Describes the certificates compiled into the program, as a list and as text for a person. The
 * built-in PEM text is cut into blocks here, and each block is read by DescribeCertificateBlock,
 * which every system implements for itself.
 */
#include "platform/trust/builtin_anchors.h"

#include <cstddef>

namespace trust {

// The PEM text of the build setting UpdateTrustStore; empty when the build trusts the
// machine's roots.
extern const unsigned char BuiltinTrustStore[];
extern const std::size_t BuiltinTrustStoreSize;

TBuiltinAnchors BuiltinAnchors() {
  TBuiltinAnchors Anchors;
  Anchors.MachineRoots = BuiltinTrustStoreSize == 0;
  // Yields an empty list when the machine's roots are used, as the text is then empty.
  Anchors.Certificates =
      DescribeCertificates(std::string_view(reinterpret_cast<const char*>(BuiltinTrustStore), BuiltinTrustStoreSize));
  return Anchors;
}

std::string BuiltinAnchorsText() {
  const TBuiltinAnchors Anchors = BuiltinAnchors();
  std::string Text = "Trusted certificates:";
  if (Anchors.MachineRoots) return Text + " the machine's roots\n";
  // Tells a built-in store in which no certificate could be read from one that is absent.
  if (Anchors.Certificates.empty()) return Text + " none readable\n";
  Text += "\n";
  for (const TCertificateDescription& Certificate : Anchors.Certificates)
    Text += "  " + Certificate.Subject + "\n    SHA-256 " + Certificate.Sha256 + "\n";
  return Text;
}

std::vector<TCertificateDescription> DescribeCertificates(std::string_view Pem) {
  constexpr std::string_view Begin = "-----BEGIN CERTIFICATE-----", End = "-----END CERTIFICATE-----";
  std::vector<TCertificateDescription> Descriptions;
  // Goes on just after the BEGIN marker and not after END, so a block that lost its END line does
  // not hide the certificate following it.
  for (std::size_t At = Pem.find(Begin); At != std::string_view::npos; At = Pem.find(Begin, At + Begin.size())) {
    const std::size_t Stop = Pem.find(End, At);
    if (Stop == std::string_view::npos) break;
    TCertificateDescription Description;
    // The block passed on includes both marker lines.
    if (DescribeCertificateBlock(Pem.substr(At, Stop + End.size() - At), Description))
      Descriptions.push_back(std::move(Description));
  }
  return Descriptions;
}

std::string FingerprintText(std::span<const unsigned char> Digest) {
  constexpr char Hex[] = "0123456789ABCDEF";
  std::string Text;
  for (const unsigned char Byte : Digest) {
    // Puts the colon between pairs only: the bytes 0A FF become "0A:FF".
    if (!Text.empty()) Text += ':';
    Text += Hex[Byte >> 4];
    Text += Hex[Byte & 0xF];
  }
  return Text;
}

}  // namespace trust
