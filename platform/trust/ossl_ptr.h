#pragma once
// Owning pointers for OpenSSL objects: each is freed once, by its own free function.

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace trust {

template <auto FreeFunction>
struct TOsslFree {
  template <class T>
  void operator()(T* Object) const {
    FreeFunction(Object);
  }
};

struct TCertificateStackFree {
  void operator()(STACK_OF(X509) * Stack) const { sk_X509_pop_free(Stack, X509_free); }
};

// A stack that borrows its certificates: frees the stack, not them.
struct TCertificateViewFree {
  void operator()(STACK_OF(X509) * Stack) const { sk_X509_free(Stack); }
};

struct TObjectStackFree {
  void operator()(STACK_OF(ASN1_OBJECT) * Stack) const { sk_ASN1_OBJECT_pop_free(Stack, ASN1_OBJECT_free); }
};

using TBioPtr = std::unique_ptr<BIO, TOsslFree<BIO_free_all>>;
using TMdContextPtr = std::unique_ptr<EVP_MD_CTX, TOsslFree<EVP_MD_CTX_free>>;
using TPkcs7Ptr = std::unique_ptr<PKCS7, TOsslFree<PKCS7_free>>;
using TSignerInfoPtr = std::unique_ptr<PKCS7_SIGNER_INFO, TOsslFree<PKCS7_SIGNER_INFO_free>>;
using TTstInfoPtr = std::unique_ptr<TS_TST_INFO, TOsslFree<TS_TST_INFO_free>>;
using TCertificatePtr = std::unique_ptr<X509, TOsslFree<X509_free>>;
using TCertificateStackPtr = std::unique_ptr<STACK_OF(X509), TCertificateStackFree>;
using TCertificateViewPtr = std::unique_ptr<STACK_OF(X509), TCertificateViewFree>;
using TObjectStackPtr = std::unique_ptr<STACK_OF(ASN1_OBJECT), TObjectStackFree>;
using TStorePtr = std::unique_ptr<X509_STORE, TOsslFree<X509_STORE_free>>;
using TStoreContextPtr = std::unique_ptr<X509_STORE_CTX, TOsslFree<X509_STORE_CTX_free>>;
using TAsn1ObjectPtr = std::unique_ptr<ASN1_OBJECT, TOsslFree<ASN1_OBJECT_free>>;

// Errors that OpenSSL queues while the scope runs are dropped when it ends, so that the
// thread's error queue, shared with every other OpenSSL user (libcurl), is left as found.
class TOpenSslErrorScope {
 public:
  TOpenSslErrorScope() { ERR_set_mark(); }
  ~TOpenSslErrorScope() { ERR_pop_to_mark(); }
  TOpenSslErrorScope(const TOpenSslErrorScope&) = delete;
  TOpenSslErrorScope& operator=(const TOpenSslErrorScope&) = delete;
};

}  // namespace trust
