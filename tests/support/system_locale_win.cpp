// Windows takes its interface language from its own settings, which a test does not pin.

#include <gtest/gtest.h>

#include "tests/support/system_locale.h"

namespace testsupport {

std::string PinnedSystemLocale() { return {}; }

void RunUnderSystemLocale(const std::string& Locale) {
  GTEST_SKIP() << "the system locale " << Locale << " is pinned on Linux only";
}

}  // namespace testsupport
