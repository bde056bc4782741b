#pragma once
// The rules of signature_extras.h for the Windows signature test, on the system's decoded
// message. Windows' own check (WinVerifyTrust) passes all that these rules refuse.

#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace trust {

// Empty when the signature Message carries nothing beyond what a real signer puts there,
// else why it does. SignerChain is its signer's chain as our chain engine built it.
std::string SignatureExtrasProblem(HCRYPTMSG Message, const CERT_SIMPLE_CHAIN& SignerChain);

}  // namespace trust
