/*
 * Builds a certificate chain with CryptoAPI and checks the extended key usages along it.
 * BuildChain returning a chain does not mean the chain is trusted: the caller still has to read
 * its trust status, and ChainAllowsUsage looks at usages alone. That check runs on one simple
 * chain inside the returned context, so the TChain must stay alive meanwhile.
 */
#include "platform/trust/certificate_chain_win.h"

#include <string>
#include <string_view>

namespace trust {

namespace {

// FILETIME counts 100 ns steps since 1601.
constexpr std::int64_t FileTimeStepsPerSecond = 10'000'000;
constexpr std::int64_t SecondsFrom1601To1970 = 11'644'473'600;

// Second 0 of 1970 becomes 116444736000000000 steps, split into low half 0xD53E8000 and high half
// 0x019DB1DE.
FILETIME FileTimeOf(std::int64_t Seconds) {
  const auto Steps = static_cast<std::uint64_t>((Seconds + SecondsFrom1601To1970) * FileTimeStepsPerSecond);
  return FILETIME{static_cast<DWORD>(Steps), static_cast<DWORD>(Steps >> 32)};
}

// Whether Certificate names UsageOid (or, when AnyAllowed, any use) among its extended key
// usages; one that names none at all passes when Unlimited.
bool NamesUsage(PCCERT_CONTEXT Certificate, std::string_view UsageOid, bool Unlimited) {
  DWORD Size = 0;
  // Fails with CRYPT_E_NOT_FOUND for a certificate without the extension.
  if (!CertGetEnhancedKeyUsage(Certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, nullptr, &Size))
    return Unlimited && GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND);
  // Holds the structure and also the OID strings it points to, so it must outlive Usage.
  std::string Buffer(Size, '\0');
  auto* Usage = reinterpret_cast<CERT_ENHKEY_USAGE*>(Buffer.data());
  if (!CertGetEnhancedKeyUsage(Certificate, CERT_FIND_EXT_ONLY_ENHKEY_USAGE_FLAG, Usage, &Size)) return false;
  for (DWORD Index = 0; Index < Usage->cUsageIdentifier; ++Index) {
    const std::string_view Oid = Usage->rgpszUsageIdentifier[Index];
    if (Oid == UsageOid || (Unlimited && Oid == szOID_ANY_ENHANCED_KEY_USAGE)) return true;
  }
  // An extension that is present but has no match fails, even when Unlimited.
  return false;
}

}  // namespace

TChain BuildChain(HCERTCHAINENGINE Engine, PCCERT_CONTEXT Certificate, std::optional<std::int64_t> At,
                  const char* UsageOid, HCERTSTORE Extra) {
  LPSTR Usages[] = {const_cast<LPSTR>(UsageOid)};
  CERT_CHAIN_PARA Para{};
  Para.cbSize = sizeof Para;
  Para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  Para.RequestedUsage.Usage.cUsageIdentifier = 1;
  // Para only points to Usages, which must live until the chain is built.
  Para.RequestedUsage.Usage.rgpszUsageIdentifier = Usages;
  FILETIME AsOf{};
  if (At) AsOf = FileTimeOf(*At);
  PCCERT_CHAIN_CONTEXT Built = nullptr;
  if (!CertGetCertificateChain(Engine, Certificate, At ? &AsOf : nullptr, Extra, &Para, 0, nullptr, &Built))
    return nullptr;
  return TChain(Built);
}

bool ChainAllowsUsage(const CERT_SIMPLE_CHAIN& Chain, const char* UsageOid) {
  if (Chain.cElement == 0 || !NamesUsage(Chain.rgpElement[0]->pCertContext, UsageOid, false)) return false;
  // With a leaf, an intermediate and a root, indexes 1 and 2 are checked: an intermediate without
  // the extension passes, one listing only other usages fails the chain.
  for (DWORD Index = 1; Index < Chain.cElement; ++Index) {
    if (!NamesUsage(Chain.rgpElement[Index]->pCertContext, UsageOid, true)) return false;
  }
  return true;
}

}  // namespace trust
