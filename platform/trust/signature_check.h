#pragma once
// The trust rules both signature formats share.

#include <string>
#include <utility>

#include "platform/trust/ossl_ptr.h"
#include "platform/trust/signer_info.h"
#include "platform/trust/trust.h"
#include "platform/trust/trust_store.h"

namespace trust {

// A signature taken from a file, with the means to read the content it signs; or, in
// Refusal, why none could be taken.
struct TSignedFile {
  TPkcs7Ptr SignedData;
  TContentFeeder Feed;
  std::string Refusal;
  std::uint64_t SignedLength = 0;  // the leading bytes of the file the signature vouches for
};

// No signature could be taken, for Reason.
inline TSignedFile SignatureRefused(std::string Reason) {
  TSignedFile Result;
  Result.Refusal = std::move(Reason);
  return Result;
}

// Checks a SignedData whose content Feed yields: exactly one signer with an accepted digest;
// its certificate from the signature (or, for a signature without certificates, an anchor
// itself); its signature over the content; its chain to one of Anchors; the code-signing
// usage; and, for a signer whose certificate has expired, a valid timestamp from the time
// the certificate was still good; and nothing in the signature that no digest covers beyond
// what a real signer puts there (signature_extras.h). A valid result carries the time of a
// valid timestamp, if there is one, expired signer or not.
TTrustResult CheckSignedData(PKCS7* SignedData, const TContentFeeder& Feed, const TTrustAnchors& Anchors);

}  // namespace trust
