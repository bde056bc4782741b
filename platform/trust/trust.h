#pragma once
// Code-signature verification of a downloaded file.

#include <string>

namespace trust {

struct TTrustResult {
  bool Valid = false;
  std::string Reason;  // why the file is not valid, or "valid"
  std::string Signer;  // subject of the signing certificate, when one was found
};

// Does the file open at Fd carry a valid signature from a signer we trust? Windows
// executables (PE/COFF) carry an Authenticode signature; any other file a PKCS#7 signature
// appended to it. The file is read through Fd from its start, never whole into memory.
TTrustResult VerifyFileSignature(int Fd);

// Replaces the trust anchors for the rest of the process by the certificates of a PEM
// file. Until then the anchors built into the program apply. False with Reason filled when
// the file cannot be read or holds no certificate.
bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason);

}  // namespace trust
