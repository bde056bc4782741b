// Windows has no signature test here yet: no file passes, so none is started.

#include "platform/trust/trust.h"

namespace trust {

namespace {
constexpr const char* Unavailable = "signature check unavailable";
}

TTrustResult VerifyFileSignature(const sys::TFileHandle&) { return {false, Unavailable, {}, 0}; }

bool UseTrustStoreFile(const std::string&, std::string& Reason) {
  Reason = Unavailable;
  return false;
}

}  // namespace trust
