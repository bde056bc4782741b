// The signature test's module on OpenSSL.

#include "platform/trust/appended_signature.h"
#include "platform/trust/authenticode.h"
#include "platform/trust/compound_file.h"
#include "platform/trust/detached_signature.h"
#include "platform/trust/file_reader.h"
#include "platform/trust/portable_executable.h"
#include "platform/trust/signature_check.h"
#include "platform/trust/signer_info.h"
#include "platform/trust/trust_module.h"
#include "platform/trust/trust_store.h"

namespace trust {

namespace {

// The kind of file picks the reader, and each reader answers with the same TSignedFile, so one
// path leads on to the anchors and CheckSignedData. A file that is neither a portable executable
// nor a compound file is read as one with an appended signature.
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
  // Set after the assignment above, which overwrites the whole Result; a length stored earlier
  // would be lost.
  if (Result.Valid) Result.SignedLength = Signed.SignedLength;
  return Result;
}

bool UseTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  TOpenSslErrorScope Errors;
  return ReplaceTrustAnchors(PemPath, Reason);
}

TTrustResult VerifyDetachedSignature(std::string_view Content, std::string_view Signature) {
  TOpenSslErrorScope Errors;
  TTrustResult Result;
  TSignedFile Signed = ReadDetachedSignature(Content, Signature);
  if (!Signed.Refusal.empty()) {
    Result.Reason = std::move(Signed.Refusal);
    return Result;
  }
  std::shared_ptr<const TTrustAnchors> Anchors = CurrentPageTrustAnchors(Result.Reason);
  if (!Anchors) return Result;
  Result = CheckSignedData(Signed.SignedData.get(), Signed.Feed, *Anchors);
  // Leaving here keeps the signing time claimed under a failed signature from being read below.
  if (!Result.Valid) return Result;
  Result.SignedLength = Signed.SignedLength;
  // Without a timestamp the signer's own word is all there is on when it signed; its
  // signature covers it, so it is the publisher's claim and no one else's.
  PKCS7_SIGNER_INFO* Signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(Signed.SignedData.get()), 0);
  if (!Result.SignedAt) Result.SignedAt = SignedSigningTime(Signer);
  return Result;
}

bool UsePageTrustStoreFile(const std::string& PemPath, std::string& Reason) {
  TOpenSslErrorScope Errors;
  return ReplacePageTrustAnchors(PemPath, Reason);
}

std::optional<TSha256> FileSha256(int Fd) {
  TOpenSslErrorScope Errors;
  TFileReader File(Fd);
  TMdContextPtr Digest(EVP_MD_CTX_new());
  if (!Digest || EVP_DigestInit_ex(Digest.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  bool Hashed = true;
  bool Read = File.Stream(0, File.Size(), [&Digest, &Hashed](const unsigned char* Data, std::size_t Count) {
    // One failed update keeps the flag false, so a later block that hashes well cannot hide the
    // gap.
    Hashed = Hashed && EVP_DigestUpdate(Digest.get(), Data, Count) == 1;
  });
  TSha256 Value{};
  unsigned int Size = 0;
  // A digest goes out only when the whole range was read, no update failed and the final size
  // fills Value exactly.
  if (!Read || !Hashed || EVP_DigestFinal_ex(Digest.get(), Value.data(), &Size) != 1 || Size != Value.size())
    return std::nullopt;
  return Value;
}

// The values are matched to TTrustModule's fields by position. UseTrustStoreFile and
// UsePageTrustStoreFile have the same type, so swapping them would still compile and would put
// page anchors in force for files.
constexpr TTrustModule Module = {UPDATER_TRUST_MODULE_VERSION, UseBuiltinTrustAnchors, VerifyFileSignature,
                                 UseTrustStoreFile, VerifyDetachedSignature, UsePageTrustStoreFile, FileSha256};

}  // namespace

}  // namespace trust

// The C linkage keeps the name equal to the text in UPDATER_TRUST_MODULE_ENTRY, by which the
// module is opened. The table is static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const trust::TTrustModule* updater_trust_module(void) {
  return &trust::Module;
}
