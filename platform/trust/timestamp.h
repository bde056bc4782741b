#pragma once
// Timestamps on a signature: proof from a time-stamping authority that the signature
// existed at a given time, which keeps a signature good after its signer's certificate
// expired.

#include <ctime>
#include <optional>

#include "platform/trust/ossl_ptr.h"
#include "platform/trust/trust_store.h"

namespace trust {

// The time shown by the first valid timestamp among Signer's unsigned attributes, in either
// form Authenticode knows: an RFC 3161 token (1.3.6.1.4.1.311.3.3.1) or a legacy PKCS#9
// counter-signature (1.2.840.113549.1.9.6). Valid means: it covers Signer's signature value
// with an accepted digest, its own signature holds, and its signer chains to one of Anchors
// at the time it shows and carries the time-stamping usage. Nothing when there is none such.
std::optional<std::time_t> FindValidTimestamp(PKCS7* SignedData, PKCS7_SIGNER_INFO* Signer,
                                              const TTrustAnchors& Anchors);

}  // namespace trust
