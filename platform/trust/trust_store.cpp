/*
 * Keeps the process's two sets of trusted certificates, one for files and one for pages, and hands
 * them out as shared pointers to const, so a check already running keeps its set when another
 * takes its place. The default set is loaded on the first request that finds no file anchors, and
 * the outcome, good or bad, is remembered. Replacements are parsed before AnchorsLock is taken, so
 * a PEM file that fails to load leaves the old set in force.
 */
#include "platform/trust/trust_store.h"

#include <openssl/pem.h>

#include <cstddef>
#include <mutex>

namespace trust {

namespace {

constexpr const char* SystemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

const unsigned char* BuiltinPem = nullptr;
std::size_t BuiltinPemSize = 0;

std::mutex AnchorsLock;
std::shared_ptr<const TTrustAnchors> Anchors;      // guarded by AnchorsLock
std::string AnchorsFailure;                        // why Anchors is missing, once tried
std::shared_ptr<const TTrustAnchors> PageAnchors;  // guarded by AnchorsLock; null: those of files

// Built-in text, when there is any, is the only source: if it holds no certificate, the system
// bundle is not tried in its place.
std::shared_ptr<const TTrustAnchors> LoadDefaultAnchors(std::string& Reason) {
  TBioPtr Source(BuiltinPemSize > 0 ? BIO_new_mem_buf(BuiltinPem, static_cast<int>(BuiltinPemSize))
                                    : BIO_new_file(SystemCaBundle, "r"));
  if (!Source) {
    Reason = std::string("cannot read ") + SystemCaBundle;
    return nullptr;
  }
  return TTrustAnchors::FromPem(Source.get(), Reason);
}

std::shared_ptr<const TTrustAnchors> LoadAnchorsFile(const std::string& PemPath, std::string& Reason) {
  TBioPtr Source(BIO_new_file(PemPath.c_str(), "r"));
  if (!Source) {
    Reason = "cannot read " + PemPath;
    return nullptr;
  }
  return TTrustAnchors::FromPem(Source.get(), Reason);
}

}  // namespace

void UseBuiltinTrustAnchors(const unsigned char* Pem, std::size_t Size) {
  std::lock_guard Guard(AnchorsLock);
  BuiltinPem = Pem;
  BuiltinPemSize = Size;
}

std::shared_ptr<const TTrustAnchors> TTrustAnchors::FromPem(BIO* Source, std::string& Reason) {
  auto Result = std::make_shared<TTrustAnchors>();
  Result->FStore.reset(X509_STORE_new());
  Result->FCertificates.reset(sk_X509_new_null());
  if (!Result->FStore || !Result->FCertificates) {
    Reason = "out of memory";
    return nullptr;
  }
  while (X509* Read = PEM_read_bio_X509(Source, nullptr, nullptr, nullptr)) {
    TCertificatePtr Certificate(Read);
    // A certificate that appears twice is no error.
    X509_STORE_add_cert(Result->FStore.get(), Certificate.get());
    // The store holds a reference of its own, and the stack takes over this one. sk_X509_push
    // returns the new count, or 0 on failure, in which case Certificate keeps the reference and
    // frees it.
    if (sk_X509_push(Result->FCertificates.get(), Certificate.get()) > 0) Certificate.release();
  }
  // The loop ends on the first block that is not a certificate, the end of the text too; the
  // error that leaves queued is dropped by the caller's error scope.
  if (sk_X509_num(Result->FCertificates.get()) == 0) {
    Reason = "no certificate in trust store";
    return nullptr;
  }
  return Result;
}

X509* TTrustAnchors::Find(X509_NAME* Issuer, ASN1_INTEGER* Serial) const {
  return X509_find_by_issuer_and_serial(FCertificates.get(), Issuer, Serial);
}

std::shared_ptr<const TTrustAnchors> CurrentTrustAnchors(std::string& Reason) {
  std::lock_guard Guard(AnchorsLock);
  // A failed load is not repeated, but a later ReplaceTrustAnchors still helps, because Anchors is
  // tested first.
  if (!Anchors && AnchorsFailure.empty()) {
    Anchors = LoadDefaultAnchors(AnchorsFailure);
    // The text doubles as the mark that loading was tried; left empty, each call would load again.
    if (!Anchors && AnchorsFailure.empty()) AnchorsFailure = "no trust anchors";
  }
  if (!Anchors) Reason = AnchorsFailure;
  return Anchors;
}

bool ReplaceTrustAnchors(const std::string& PemPath, std::string& Reason) {
  std::shared_ptr<const TTrustAnchors> Loaded = LoadAnchorsFile(PemPath, Reason);
  if (!Loaded) return false;
  std::lock_guard Guard(AnchorsLock);
  Anchors = std::move(Loaded);
  return true;
}

std::shared_ptr<const TTrustAnchors> CurrentPageTrustAnchors(std::string& Reason) {
  {
    // The block frees the lock before CurrentTrustAnchors takes it; std::mutex is not recursive,
    // so holding on would deadlock.
    std::lock_guard Guard(AnchorsLock);
    if (PageAnchors) return PageAnchors;
  }
  return CurrentTrustAnchors(Reason);
}

bool ReplacePageTrustAnchors(const std::string& PemPath, std::string& Reason) {
  std::shared_ptr<const TTrustAnchors> Loaded = LoadAnchorsFile(PemPath, Reason);
  if (!Loaded) return false;
  std::lock_guard Guard(AnchorsLock);
  PageAnchors = std::move(Loaded);
  return true;
}

}  // namespace trust
