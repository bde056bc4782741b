#pragma once
// What the Windows signature test asks of a signer, the same for a file's signature and for
// a page's, once the signer's own signature over what it signs has been found to hold.

#include <windows.h>
#include <wincrypt.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/trust/trust_anchors_win.h"

namespace trust {

struct TSignerCheck {
  std::string Problem;  // why the signer is refused; empty when it passes
  // The time a valid timestamp on the signature vouches for, whether the signer passes or not.
  std::optional<std::int64_t> StampedAt;
};

// Judges Signer, the certificate of the one signer of Message (the signature as the system
// decoded it): its chain to Anchors, built by our own engine, as at now or, for a signer
// that has expired since, as at the time a valid timestamp vouches for; the code-signing
// usage along it; and nothing in the signature beyond what a real signer puts there.
TSignerCheck CheckSigner(HCRYPTMSG Message, PCCERT_CONTEXT Signer, const TAnchorsInForce& Anchors);

// The subject of Certificate on one line, as Windows shows names: "CN=Example Ltd, O=Example Ltd".
std::string SubjectOf(PCCERT_CONTEXT Certificate);

}  // namespace trust
