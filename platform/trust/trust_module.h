#pragma once
// The interface between the signature test and its OpenSSL module. Linking OpenSSL costs a
// program time and memory at every start, although a file is checked only once it has been
// downloaded, so the test opens the module at its first use. The module is built with the
// program from the same sources, so the table may hold C++ types.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/trust/trust.h"

#define UPDATER_TRUST_MODULE_ENTRY "updater_trust_module"
#define UPDATER_TRUST_MODULE_VERSION 4

namespace trust {

struct TTrustModule {
  int Version;  // UPDATER_TRUST_MODULE_VERSION
  // Called once, before anything else: the PEM text of the anchors built into the program
  // (empty: the system's CA bundle). The bytes stay for the rest of the process.
  void (*UseBuiltinAnchors)(const unsigned char* Pem, std::size_t Size);
  // The calls of trust.h with the same meaning, the file given by its descriptor.
  TTrustResult (*VerifyFileSignature)(int Fd);
  bool (*UseTrustStoreFile)(const std::string& PemPath, std::string& Reason);
  TTrustResult (*VerifyDetachedSignature)(std::string_view Content, std::string_view Signature);
  bool (*UsePageTrustStoreFile)(const std::string& PemPath, std::string& Reason);
  std::optional<TSha256> (*FileSha256)(int Fd);
};

}  // namespace trust

extern "C" const trust::TTrustModule* updater_trust_module(void);
