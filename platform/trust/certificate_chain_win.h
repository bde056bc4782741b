#pragma once
// A certificate's chain to the anchors of a chain engine of our own, and the usage it is
// good for.

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace trust {

struct TChainFreer {
  void operator()(PCCERT_CHAIN_CONTEXT Chain) const { CertFreeCertificateChain(Chain); }
};
using TChain = std::unique_ptr<const CERT_CHAIN_CONTEXT, TChainFreer>;

// The chain of Certificate that Engine builds (a null engine: the system's, with the
// machine's roots) as at the time At (seconds since 1970, UTC; now when not given), asking
// for the usage UsageOid, with Extra (may be null) searched for the certificates above it.
// Null when none can be built; its trust status says what is wrong with it.
TChain BuildChain(HCERTCHAINENGINE Engine, PCCERT_CONTEXT Certificate, std::optional<std::int64_t> At,
                  const char* UsageOid, HCERTSTORE Extra);

// The leaf of Chain names UsageOid among its extended key usages, and every certificate
// above it that names the uses it allows names UsageOid or any use, as Windows nests usages
// down a chain. Windows' own chain check does not ask the leaf for an explicit usage, and
// Wine's ignores the usage asked for, so this is checked here.
bool ChainAllowsUsage(const CERT_SIMPLE_CHAIN& Chain, const char* UsageOid);

}  // namespace trust
