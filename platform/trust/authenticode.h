#pragma once
// Authenticode signatures of PE/COFF images (Windows executables and installers).

#include "platform/trust/file_reader.h"
#include "platform/trust/signature_check.h"

namespace trust {

// True when the file starts with an MZ header that points at a PE signature inside it.
bool LooksLikePortableExecutable(const TFileReader& File);

// Reads the signature from the image's certificate table and checks that the image digest
// it signs is the digest of this file. Strict: the table must hold the one signature and
// nothing but up to 7 zero bytes of alignment after it, and the file must end with it.
TSignedFile ReadAuthenticodeSignature(const TFileReader& File);

}  // namespace trust
