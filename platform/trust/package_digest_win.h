#pragma once
// The installer-package half of the Windows signature test that the system leaves to us: the
// package's structure and its digest, checked with our own reader (compound_file.h,
// msi_signature.h) and the system's hashing and message decoding.

#include <string>
#include <vector>

#include "platform/trust/file_reader.h"

namespace trust {

// Empty when the installer package in File is sound and its content has the digest that its
// signature signs; else why not (the texts of the Linux test). SignedContent receives the
// SpcIndirectDataContent the signature signs, so that the caller can see that
// WinVerifyTrust checked the same one.
std::string PackageDigestProblem(const TFileReader& File, std::vector<unsigned char>& SignedContent);

}  // namespace trust
