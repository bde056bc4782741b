// A downloaded file through the whole signature test: PE/COFF images and installer packages
// with Authenticode, or any other file with an appended signature, checked against the trust
// anchors of the PEM file named by UPDATER_FUZZ_TRUST_STORE (else the system's).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "platform/trust/trust_module.h"

namespace {

const trust::TTrustModule& Module() { return *updater_trust_module(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Module().UseBuiltinAnchors(nullptr, 0);
  if (const char* Store = std::getenv("UPDATER_FUZZ_TRUST_STORE")) {
    std::string Reason;
    if (!Module().UseTrustStoreFile(Store, Reason)) {
      std::fprintf(stderr, "%s: %s\n", Store, Reason.c_str());
      std::exit(1);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const TMemoryFile File(Data, Size);
  const trust::TTrustResult Result = Module().VerifyFileSignature(File.Fd());
  FUZZ_CHECK(!Result.Reason.empty());
  // A signature never vouches for bytes the file does not have.
  if (Result.Valid) FUZZ_CHECK(Result.SignedLength <= Size);
  else FUZZ_CHECK(Result.SignedLength == 0);
  // The descriptor's offset is the caller's.
  FUZZ_CHECK(lseek(File.Fd(), 0, SEEK_CUR) == static_cast<off_t>(Size));
  return 0;
}
