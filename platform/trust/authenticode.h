#pragma once
// Authenticode signatures of Windows executables (PE/COFF images) and of Windows installer
// packages (compound files), on OpenSSL.

#include "platform/trust/file_reader.h"
#include "platform/trust/signature_check.h"

namespace trust {

// Reads the signature from the image's certificate table and checks that the image digest
// it signs is the digest of this file. Strict: the table must hold the one signature and
// nothing but up to 7 zero bytes of alignment after it, and the file must end with it.
TSignedFile ReadAuthenticodeSignature(const TFileReader& File);

// Reads the signature of an installer package and checks that the package digest it signs is
// the digest of this file, after the package's structure has been checked whole
// (compound_file.h, msi_signature.h).
TSignedFile ReadPackageSignature(const TFileReader& File);

}  // namespace trust
