// The signature test's module on OpenSSL.

#include "platform/trust/appended_signature.h"
#include "platform/trust/authenticode.h"
#include "platform/trust/compound_file.h"
#include "platform/trust/file_reader.h"
#include "platform/trust/portable_executable.h"
#include "platform/trust/signature_check.h"
#include "platform/trust/trust_module.h"
#include "platform/trust/trust_store.h"

namespace trust {

namespace {

TTrustResult VerifyFileSignature(int Fd) {
  TOpenSslErrorScope Errors;
  TTrustResult Result;
  TFileReader File(Fd);
  if (!File.IsRegularFile()) {
    Result.Reason = "not a regular file";
    return Result;
  }
  TSignedFile Signed = LooksLikePortableExecutable(File) ? ReadAuthenticodeSignature(File)
                       : LooksLikeCompoundFile(File)   ? ReadPackageSignature(File)
                                                       : ReadAppendedSignature(File);
  if (!Signed.Refusal.empty()) {
    Result.Reason = std::move(Signed.Refusal);
    return Result;
  }
  std::shared_ptr<const TTrustAnchors> Anchors = CurrentTrustAnchors(Result.Reason);
  if (!Anchors) return Result;
  Result = CheckSignedData(Signed.SignedData.get(), Signed.Feed, *Anchors);
  if (Result.Valid) Result.SignedLength = Signed.SignedLength;
  return Result;
}

bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  TOpenSslErrorScope Errors;
  return ReplaceTrustAnchors(PemPath, Reason);
}

constexpr TTrustModule Module = {UPDATER_TRUST_MODULE_VERSION, UseBuiltinTrustAnchors, VerifyFileSignature,
                                 UseTrustStoreFile};

}  // namespace

}  // namespace trust

extern "C" __attribute__((visibility("default"))) const trust::TTrustModule* updater_trust_module(void) {
  return &trust::Module;
}
