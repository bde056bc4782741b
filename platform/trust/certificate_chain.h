#pragma once
// A signer's certificate chain to a trust anchor, and the usage it is good for.

#include <ctime>
#include <optional>
#include <string>

#include "platform/trust/ossl_ptr.h"
#include "platform/trust/trust_store.h"

namespace trust {

struct TChainCheck {
  int Error = X509_V_OK;    // X509_V_OK when the chain reaches an anchor
  TCertificateStackPtr Chain;  // leaf first, when it does
};

// Builds and verifies Leaf's chain to one of Anchors at time At (now when not given), with
// Intermediates (may be null) as untrusted helpers. Any anchor counts, a root or not.
TChainCheck VerifyChain(X509* Leaf, STACK_OF(X509) * Intermediates, const TTrustAnchors& Anchors,
                        std::optional<std::time_t> At = std::nullopt);

// The leaf names UsageNid among its extended key usages and may sign (key usage), and every
// certificate above it that limits its usages allows UsageNid. OpenSSL 3.0 knows no
// code-signing purpose, so the chain is verified for any purpose and this is checked here.
bool ChainAllowsUsage(STACK_OF(X509) * Chain, int UsageNid);

// Short text for a chain that failed.
std::string DescribeChainError(int Error);

}  // namespace trust
