#pragma once
// The certificates the signature test trusts: built into the program (build setting
// UpdateTrustStore), else the system's CA bundle, unless a PEM file replaces them. Pages have
// a slot of their own, which follows the anchors of files until a PEM file fills it.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/trust/ossl_ptr.h"

namespace trust {

class TTrustAnchors {
 public:
  // Every certificate of the PEM text that Source yields; nothing (with Reason) when it
  // holds none. Source is read as a stream.
  static std::shared_ptr<const TTrustAnchors> FromPem(BIO* Source, std::string& Reason);

  X509_STORE* Store() const { return FStore.get(); }
  // The anchor with this issuer and serial number: a signature without certificates names
  // its signer only so.
  X509* Find(X509_NAME* Issuer, ASN1_INTEGER* Serial) const;

 private:
  TStorePtr FStore;
  TCertificateStackPtr FCertificates;
};

// The PEM text of the anchors built into the program (empty: the system's CA bundle); set
// once, before the anchors are first needed. The bytes must stay.
void UseBuiltinTrustAnchors(const unsigned char* Pem, std::size_t Size);
// The anchors in force; nothing (with Reason) when none can be had.
std::shared_ptr<const TTrustAnchors> CurrentTrustAnchors(std::string& Reason);
// Puts the certificates of a PEM file in force for the rest of the process.
bool ReplaceTrustAnchors(const std::string& PemPath, std::string& Reason);

// The anchors of page signatures: those a PEM file put in force for pages, else, until one
// has, the anchors in force for files at the time of asking.
std::shared_ptr<const TTrustAnchors> CurrentPageTrustAnchors(std::string& Reason);
// Puts the certificates of a PEM file in force for page signatures for the rest of the process.
bool ReplacePageTrustAnchors(const std::string& PemPath, std::string& Reason);

}  // namespace trust
