#pragma once
// Signatures appended to a file in the layout of Linux kernel module signatures:
//   content | DER PKCS#7 detached signature over the content | 12-byte info block
//   | "~Module signature appended~\n"
// as the kernel's sign-file writes it, or `openssl cms -sign -binary -outform DER`
// followed by the info block and the marker.

#include "platform/trust/file_reader.h"
#include "platform/trust/signature_check.h"

namespace trust {

// Reads the appended signature; its content is streamed from the file when checked.
TSignedFile ReadAppendedSignature(const TFileReader& File);

}  // namespace trust
