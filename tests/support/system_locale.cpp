/*
 * Reads the pinned locale from the environment; unset and empty look the same to callers.
 */
#include "tests/support/system_locale.h"

#include <cstdlib>

namespace testsupport {

std::string PinnedSystemLocale() {
  const char* Value = std::getenv(PinnedVariable);
  return Value != nullptr ? Value : "";
}

}  // namespace testsupport
