// webupdate sign-page on OpenSSL: the signature `openssl cms -sign -binary -outform DER
// -nosmimecap -md sha256` makes, written so that no half-written signature ever stands beside
// the page.

#include "cli/page_signing.h"

#include <fcntl.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/trust/ossl_ptr.h"

namespace {

using trust::TBioPtr;
using trust::TCertificatePtr;
using trust::TOsslFree;
using TKeyPtr = std::unique_ptr<EVP_PKEY, TOsslFree<EVP_PKEY_free>>;
using TCertificatesPtr = trust::TCertificateStackPtr;
using TCmsPtr = std::unique_ptr<CMS_ContentInfo, TOsslFree<CMS_ContentInfo_free>>;

// Why OpenSSL failed, when it says, after ": "; the queue is emptied.
std::string OpenSslDetail() {
  const unsigned long Error = ERR_peek_last_error();
  const char* Text = Error != 0 ? ERR_reason_error_string(Error) : nullptr;
  ERR_clear_error();
  return Text != nullptr ? std::string(": ") + Text : std::string();
}

// Every certificate of a PEM file; none when it cannot be read.
TCertificatesPtr ReadCertificates(const std::string& Path) {
  TCertificatesPtr Certificates(sk_X509_new_null());
  TBioPtr Source(BIO_new_file(Path.c_str(), "r"));
  if (!Certificates || !Source) return nullptr;
  while (X509* Read = PEM_read_bio_X509(Source.get(), nullptr, nullptr, nullptr)) {
    if (sk_X509_push(Certificates.get(), Read) <= 0) X509_free(Read);
  }
  // The loop ends on the first block that is no certificate, the end of the file too.
  ERR_clear_error();
  return Certificates;
}

bool Holds(STACK_OF(X509) * Certificates, X509* Certificate) {
  for (int Index = 0; Index < sk_X509_num(Certificates); ++Index) {
    if (X509_cmp(sk_X509_value(Certificates, Index), Certificate) == 0) return true;
  }
  return false;
}

// What the programs would refuse the signer for, found before anything is written.
std::string SignerProblem(X509* Certificate, const std::string& CertificatePath) {
  const bool CodeSigning = (X509_get_extension_flags(Certificate) & EXFLAG_XKUSAGE) != 0 &&
                           (X509_get_extended_key_usage(Certificate) & XKU_CODE_SIGN) != 0;
  if (!CodeSigning) return "the certificate in " + CertificatePath + " lacks the code-signing usage";
  if (X509_cmp_current_time(X509_get0_notAfter(Certificate)) < 0)
    return "the certificate in " + CertificatePath + " has expired";
  if (X509_cmp_current_time(X509_get0_notBefore(Certificate)) > 0)
    return "the certificate in " + CertificatePath + " is not valid yet";
  return {};
}

// A new file beside the signature's place, under a name nobody can foresee, removed again
// unless it was put in place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(const std::string& Target) {
    for (int Attempt = 0; Attempt < 8 && FFd < 0; ++Attempt) {
      unsigned char Random[8];
      if (RAND_bytes(Random, sizeof Random) != 1) return;
      char Suffix[2 * sizeof Random + 1];
      for (std::size_t Index = 0; Index < sizeof Random; ++Index)
        std::snprintf(Suffix + 2 * Index, 3, "%02x", Random[Index]);
      FPath = Target + ".tmp-" + Suffix;
      // As the page was written: readable by whoever the umask lets read it, such as the
      // web server that is to serve it.
      FFd = open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (FFd < 0 && errno != EEXIST) return;
    }
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  ~TTemporaryFile() {
    if (FFd >= 0) close(FFd);
    if (!FPath.empty()) unlink(FPath.c_str());
  }

  bool IsOpen() const { return FFd >= 0; }

  // Writes Data whole, to the disk, and closes the file.
  bool WriteAndClose(const unsigned char* Data, std::size_t Count) {
    while (Count > 0) {
      const ssize_t Written = write(FFd, Data, Count);
      if (Written < 0 && errno == EINTR) continue;
      if (Written <= 0) return false;
      Data += Written;
      Count -= static_cast<std::size_t>(Written);
    }
    const bool Synced = fsync(FFd) == 0;
    const bool Closed = close(FFd) == 0;
    FFd = -1;
    return Synced && Closed;
  }

  // Gives the file Target's name, replacing whatever had it, in one step.
  bool MoveTo(const std::string& Target) {
    if (rename(FPath.c_str(), Target.c_str()) != 0) return false;
    FPath.clear();
    return true;
  }

 private:
  std::string FPath;
  int FFd = -1;
};

}  // namespace

bool SignPage(const std::string& PagePath, const std::string& KeyPath, const std::string& CertificatePath,
              const std::string& ChainPath, std::string& Reason) {
  TCertificatesPtr SignerFile = ReadCertificates(CertificatePath);
  if (!SignerFile || sk_X509_num(SignerFile.get()) == 0) {
    Reason = "no PEM certificate in " + CertificatePath;
    return false;
  }
  X509* Certificate = sk_X509_value(SignerFile.get(), 0);
  TBioPtr KeySource(BIO_new_file(KeyPath.c_str(), "r"));
  // Without a pass-phrase function of its own OpenSSL asks on the terminal, as `openssl` does.
  TKeyPtr Key(KeySource ? PEM_read_bio_PrivateKey(KeySource.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!Key) {
    Reason = "no PEM private key in " + KeyPath + OpenSslDetail();
    return false;
  }
  if (X509_check_private_key(Certificate, Key.get()) != 1) {
    ERR_clear_error();
    Reason = "the key in " + KeyPath + " does not belong to the certificate in " + CertificatePath;
    return false;
  }
  Reason = SignerProblem(Certificate, CertificatePath);
  if (!Reason.empty()) return false;

  // The chain's certificates once each, the signer's own left to the signer (OpenSSL refuses
  // a certificate twice, and a chain file often starts with the signer's).
  TCertificatesPtr Chain(sk_X509_new_null());
  if (!Chain) {
    Reason = "out of memory";
    return false;
  }
  if (!ChainPath.empty()) {
    TCertificatesPtr Given = ReadCertificates(ChainPath);
    if (!Given || sk_X509_num(Given.get()) == 0) {
      Reason = "no PEM certificate in " + ChainPath;
      return false;
    }
    for (int Index = 0; Index < sk_X509_num(Given.get()); ++Index) {
      X509* Each = sk_X509_value(Given.get(), Index);
      if (X509_cmp(Each, Certificate) != 0 && !Holds(Chain.get(), Each) && X509_up_ref(Each) == 1 &&
          sk_X509_push(Chain.get(), Each) <= 0)
        X509_free(Each);
    }
  }

  TBioPtr Page(BIO_new_file(PagePath.c_str(), "rb"));
  if (!Page) {
    ERR_clear_error();
    Reason = "cannot read " + PagePath;
    return false;
  }
  // Binary: the page's bytes as they are, no line ends made canonical. No S/MIME
  // capabilities: they mean nothing to a signature that no mail program reads.
  constexpr unsigned int Flags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;
  TCmsPtr Signature(CMS_sign(nullptr, nullptr, nullptr, nullptr, Flags));
  bool Made = Signature && CMS_add1_signer(Signature.get(), Certificate, Key.get(), EVP_sha256(), Flags) != nullptr;
  for (int Index = 0; Made && Index < sk_X509_num(Chain.get()); ++Index)
    Made = CMS_add1_cert(Signature.get(), sk_X509_value(Chain.get(), Index)) == 1;
  // The signing time joins the signed attributes here; the page is read as a stream.
  if (!Made || CMS_final(Signature.get(), Page.get(), nullptr, Flags) != 1) {
    Reason = "cannot sign " + PagePath + OpenSslDetail();
    return false;
  }
  TBioPtr Encoded(BIO_new(BIO_s_mem()));
  char* EncodedBytes = nullptr;
  const long EncodedSize =
      Encoded && i2d_CMS_bio(Encoded.get(), Signature.get()) == 1 ? BIO_get_mem_data(Encoded.get(), &EncodedBytes) : 0;
  if (EncodedSize <= 0) {
    Reason = "cannot encode the signature" + OpenSslDetail();
    return false;
  }

  const std::string Target = PagePath + ".sig";
  TTemporaryFile Output(Target);
  if (!Output.IsOpen()) {
    Reason = "cannot create a file beside " + Target + ": " + std::strerror(errno);
    return false;
  }
  if (!Output.WriteAndClose(reinterpret_cast<const unsigned char*>(EncodedBytes),
                            static_cast<std::size_t>(EncodedSize)) ||
      !Output.MoveTo(Target)) {
    Reason = "cannot write " + Target + ": " + std::strerror(errno);
    return false;
  }
  Reason.clear();
  return true;
}
