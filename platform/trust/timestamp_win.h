#pragma once
// Timestamps on a signature, read by the Windows signature test itself: WinVerifyTrust
// judges them with the machine's roots, and Wine's does not look at them at all.

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <optional>

namespace trust {

// The time, in seconds since 1970 (UTC), shown by the first valid timestamp among the
// unsigned attributes of the signer of Message (the signature as the system decoded it), in
// either form Authenticode knows: an RFC 3161 token (1.3.6.1.4.1.311.3.3.1) or a legacy
// PKCS#9 counter-signature (1.2.840.113549.1.9.6). Valid means: it covers the signer's
// signature value with an accepted digest, its own signature holds, and its signer chains
// through Engine (our anchors) at the time it shows and carries the time-stamping usage.
// Nothing when there is none such.
std::optional<std::int64_t> FindValidTimestamp(HCRYPTMSG Message, HCERTCHAINENGINE Engine);

}  // namespace trust
