#pragma once
// A signature kept apart from what it signs: a DER CMS/PKCS#7 SignedData without content of
// its own, over the bytes of the content exactly as given (no canonical text form), as
// `openssl cms -sign -binary -outform DER` makes it for an information page.

#include <string_view>

#include "platform/trust/signature_check.h"

namespace trust {

// Reads Signature, which must be one DER element and nothing more, a SignedData over data
// whose content it does not carry. The content it is checked against is Content, which must
// outlive the result.
TSignedFile ReadDetachedSignature(std::string_view Content, std::string_view Signature);

}  // namespace trust
