#include "platform/trust/signer_check_win.h"

#include "platform/trust/certificate_chain_win.h"
#include "platform/trust/signature_extras_win.h"
#include "platform/trust/timestamp_win.h"

namespace trust {

namespace {

constexpr const char* ExpiredWithoutTimestamp = "certificate expired and no valid timestamp";

// Builds the signer's chain as at the time At (now when not given) into Chain and judges it.
const char* ChainProblem(HCERTCHAINENGINE Engine, PCCERT_CONTEXT Signer, std::optional<std::int64_t> At,
                         TChain& Chain) {
  Chain = BuildChain(Engine, Signer, At, szOID_PKIX_KP_CODE_SIGNING, Signer->hCertStore);
  if (!Chain) return "signer not trusted";
  const DWORD Errors = Chain->TrustStatus.dwErrorStatus;
  if ((Errors & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) || Chain->cChain == 0 ||
      !ChainAllowsUsage(*Chain->rgpChain[0], szOID_PKIX_KP_CODE_SIGNING))
    return "signer lacks code-signing usage";
  if (Errors & CERT_TRUST_IS_NOT_TIME_VALID) return ExpiredWithoutTimestamp;
  if (Errors != CERT_TRUST_NO_ERROR) return "signer not trusted";
  CERT_CHAIN_POLICY_PARA Policy{};
  Policy.cbSize = sizeof Policy;
  CERT_CHAIN_POLICY_STATUS Status{};
  Status.cbSize = sizeof Status;
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_AUTHENTICODE, Chain.get(), &Policy, &Status) ||
      Status.dwError != ERROR_SUCCESS)
    return "signer not trusted";
  return "";
}

}  // namespace

TSignerCheck CheckSigner(HCRYPTMSG Message, PCCERT_CONTEXT Signer, const TAnchorsInForce& Anchors) {
  TSignerCheck Result;
  if (!Anchors.Failure().empty()) {
    Result.Problem = Anchors.Failure();
    return Result;
  }
  // Timestamps are judged here, with our anchors: WinVerifyTrust judges them with the
  // machine's roots (and Wine's not at all). A signer that has expired since is judged as
  // at the time a valid one vouches for.
  Result.StampedAt = FindValidTimestamp(Message, Anchors.Engine());
  TChain Chain;
  Result.Problem = ChainProblem(Anchors.Engine(), Signer, std::nullopt, Chain);
  if (Result.Problem == ExpiredWithoutTimestamp && Result.StampedAt)
    Result.Problem = ChainProblem(Anchors.Engine(), Signer, Result.StampedAt, Chain);
  // Bytes that no digest covers, which the system's checks let pass.
  if (Result.Problem.empty()) Result.Problem = SignatureExtrasProblem(Message, *Chain->rgpChain[0]);
  return Result;
}

std::string SubjectOf(PCCERT_CONTEXT Certificate) {
  char Name[512];
  const DWORD Length = CertNameToStrA(X509_ASN_ENCODING, &Certificate->pCertInfo->Subject,
                                      CERT_X500_NAME_STR | CERT_NAME_STR_REVERSE_FLAG, Name, sizeof Name);
  return Length > 1 ? std::string(Name, Length - 1) : std::string();
}

}  // namespace trust
