// The signature test: the calls of trust.h on the OpenSSL module, opened at the first use.
// Without the module no file and no page passes, and no file has a digest.

#include "platform/trust/trust.h"

#include <cstddef>

#include "embedded/sys_modules.h"
#include "platform/sys/files_posix.h"
#include "platform/sys/module_posix.h"
#include "platform/trust/trust_module.h"

namespace trust {

// The PEM text of the build setting UpdateTrustStore, generated at build time; empty when
// the setting is.
extern const unsigned char BuiltinTrustStore[];
extern const std::size_t BuiltinTrustStoreSize;

namespace {

constexpr const char* Unavailable = "signature check unavailable";

const TTrustModule* Module() {
  static const TTrustModule* const Opened = [] {
    const TTrustModule* Found = sys::OpenModule<TTrustModule>(
        {"updater-trust-openssl", sys::modules::UpdaterTrustOpensslSo(), UPDATER_TRUST_MODULE_ENTRY,
         UPDATER_TRUST_MODULE_VERSION});
    if (Found != nullptr) Found->UseBuiltinAnchors(BuiltinTrustStore, BuiltinTrustStoreSize);
    return Found;
  }();
  return Opened;
}

}  // namespace

TTrustResult VerifyFileSignature(const sys::TFileHandle& File) {
  if (const TTrustModule* Checker = Module()) return Checker->VerifyFileSignature(sys::Fd(File));
  return {false, Unavailable, {}, 0, std::nullopt};
}

bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  if (const TTrustModule* Checker = Module()) return Checker->UseTrustStoreFile(PemPath, Reason);
  Reason = Unavailable;
  return false;
}

TTrustResult VerifyDetachedSignature(std::string_view Content, std::string_view Signature) {
  if (const TTrustModule* Checker = Module()) return Checker->VerifyDetachedSignature(Content, Signature);
  return {false, Unavailable, {}, 0, std::nullopt};
}

bool UsePageTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  if (const TTrustModule* Checker = Module()) return Checker->UsePageTrustStoreFile(PemPath, Reason);
  Reason = Unavailable;
  return false;
}

std::optional<TSha256> FileSha256(const sys::TFileHandle& File) {
  if (const TTrustModule* Checker = Module()) return Checker->FileSha256(sys::Fd(File));
  return std::nullopt;
}

}  // namespace trust
