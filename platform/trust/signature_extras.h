#pragma once
// What a signature may carry besides its signer's signed parts. The unsigned attributes,
// the certificate set and the revocation lists of a SignedData are covered by no digest:
// anyone can add bytes there without breaking the signature, and such bytes let a file that
// is validly signed carry a payload (a script behind the image, say). So only what real
// signers (signtool, osslsigncode) put there passes:
// - as unsigned attributes of the signer, one timestamp of each form (a PKCS#9
//   counter-signature, an RFC 3161 token), each with one value, and nested signatures;
// - no revocation lists;
// - no certificate but those of the signer's chain (its intermediates, and the root and
//   what leads to it above the anchor the chain ended at) and those of a timestamp's signer.
// The same rules hold inside a nested signature and a timestamp token (which carries no
// unsigned attribute at all); a nested signature holds no further nested signature.

#include <string>

#include "platform/trust/ossl_ptr.h"

namespace trust {

// Empty when SignedData carries nothing beyond the above, else why it does. Signer is its
// one signer; SignerChain the signer's verified chain (leaf first, ending at an anchor).
std::string SignatureExtrasProblem(PKCS7* SignedData, PKCS7_SIGNER_INFO* Signer, STACK_OF(X509) * SignerChain);

}  // namespace trust
