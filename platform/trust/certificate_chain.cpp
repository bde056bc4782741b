/*
 * Builds a certificate chain with OpenSSL and, as a separate step, checks the extended key usages
 * along it. VerifyChain asks for no particular usage, so a verified chain says nothing yet about
 * what its leaf may be used for. ChainAllowsUsage takes the chain in the order VerifyChain returns
 * it and does no verification of its own. When verification fails the chain stays empty, which
 * ChainAllowsUsage refuses, and the error code can go to DescribeChainError.
 */
#include "platform/trust/certificate_chain.h"

namespace trust {

namespace {

// RSA keys of 2048 bits and more, no SHA-1 signatures on certificates.
constexpr int ChainSecurityLevel = 2;

bool ListsUsage(X509* Certificate, int UsageNid, bool AnyAllowed, bool MissingAllowed) {
  // Also null when the extension occurs twice; the lookup by NID then finds one, so the
  // certificate is refused.
  TObjectStackPtr Usages(
      static_cast<STACK_OF(ASN1_OBJECT)*>(X509_get_ext_d2i(Certificate, NID_ext_key_usage, nullptr, nullptr)));
  if (!Usages) {
    // Absent, or present but unreadable: only a readable absence may pass.
    return MissingAllowed && X509_get_ext_by_NID(Certificate, NID_ext_key_usage, -1) < 0;
  }
  for (int Index = 0; Index < sk_ASN1_OBJECT_num(Usages.get()); ++Index) {
    // An OID unknown to OpenSSL gives NID_undef, so UsageNid must be a registered one.
    int Nid = OBJ_obj2nid(sk_ASN1_OBJECT_value(Usages.get(), Index));
    if (Nid == UsageNid || (AnyAllowed && Nid == NID_anyExtendedKeyUsage)) return true;
  }
  return false;
}

}  // namespace

TChainCheck VerifyChain(X509* Leaf, STACK_OF(X509) * Intermediates, const TTrustAnchors& Anchors,
                        std::optional<std::time_t> At) {
  TChainCheck Result;
  TStoreContextPtr Context(X509_STORE_CTX_new());
  if (!Context || X509_STORE_CTX_init(Context.get(), Anchors.Store(), Leaf, Intermediates) != 1) {
    Result.Error = X509_V_ERR_OUT_OF_MEM;
    return Result;
  }
  X509_VERIFY_PARAM* Parameters = X509_STORE_CTX_get0_param(Context.get());
  // An anchor need not be self-signed: a store may hold just the publisher's own CA.
  X509_VERIFY_PARAM_set_flags(Parameters, X509_V_FLAG_PARTIAL_CHAIN);
  X509_VERIFY_PARAM_set_auth_level(Parameters, ChainSecurityLevel);
  if (At) X509_VERIFY_PARAM_set_time(Parameters, *At);

  if (X509_verify_cert(Context.get()) == 1) {
    // get1 takes references of its own, so the chain outlives Context.
    Result.Chain.reset(X509_STORE_CTX_get1_chain(Context.get()));
  } else {
    Result.Error = X509_STORE_CTX_get_error(Context.get());
    // Verification can fail without setting an error; a failed result must not read as X509_V_OK.
    if (Result.Error == X509_V_OK) Result.Error = X509_V_ERR_UNSPECIFIED;
  }
  return Result;
}

bool ChainAllowsUsage(STACK_OF(X509) * Chain, int UsageNid) {
  int Count = sk_X509_num(Chain);
  if (Count <= 0) return false;
  X509* Leaf = sk_X509_value(Chain, 0);
  if (!ListsUsage(Leaf, UsageNid, false, false)) return false;
  // A leaf without the key usage extension is unrestricted; only one that has it must include the
  // digital signature bit.
  if ((X509_get_extension_flags(Leaf) & EXFLAG_KUSAGE) != 0 && (X509_get_key_usage(Leaf) & KU_DIGITAL_SIGNATURE) == 0)
    return false;
  for (int Index = 1; Index < Count; ++Index) {
    if (!ListsUsage(sk_X509_value(Chain, Index), UsageNid, true, true)) return false;
  }
  return true;
}

std::string DescribeChainError(int Error) {
  switch (Error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_CERT_UNTRUSTED:
      return "signer not trusted";
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "certificate expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "certificate not yet valid";
    default:
      return std::string("certificate chain invalid (") + X509_verify_cert_error_string(Error) + ")";
  }
}

}  // namespace trust
