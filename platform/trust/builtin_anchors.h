#pragma once
// The certificates the program trusts as they were built into it, described so that a person
// can check them against the ones the publisher meant: the program's own answer to "whom do
// you trust?", given without loading the signature test.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trust {

struct TCertificateDescription {
  // The subject on one line, the way the signature test names a signer on this system.
  std::string Subject;
  // The SHA-256 fingerprint of the certificate's DER bytes: upper-case hex pairs joined by
  // colons, as `openssl x509 -fingerprint -sha256` prints it.
  std::string Sha256;
};

struct TBuiltinAnchors {
  // Built with UpdateTrustMachineRoots: the machine's roots are trusted, and no list is built in.
  bool MachineRoots = false;
  // Built with UpdateTrustStore: its certificates, in the file's order.
  std::vector<TCertificateDescription> Certificates;
};

TBuiltinAnchors BuiltinAnchors();

// BuiltinAnchors() for a person, as the programs' --version shows it: "Trusted certificates:"
// then two lines for each, its subject and "SHA-256 <fingerprint>", indented; or the machine's
// roots, on the same line.
std::string BuiltinAnchorsText();

// The certificates of a PEM text, in its order. A block that holds no readable certificate
// is left out, as the signature test leaves it out of its anchors.
std::vector<TCertificateDescription> DescribeCertificates(std::string_view Pem);

// Each system's part: one "-----BEGIN CERTIFICATE-----" block, its lines included; false
// when it holds no readable certificate.
bool DescribeCertificateBlock(std::string_view Block, TCertificateDescription& Description);
// A digest as a fingerprint: "AB:CD:...".
std::string FingerprintText(std::span<const unsigned char> Digest);

}  // namespace trust
