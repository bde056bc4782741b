// Under Wine a process keeps the locale it started with; see system_locale.h.

#include <gtest/gtest.h>

#include "tests/support/system_locale.h"

namespace testsupport {

void RunUnderSystemLocale(const std::string& Locale, TLocaleFile) {
  GTEST_SKIP() << "under Wine the system locale " << Locale << " is the one of a run of its own";
}

}  // namespace testsupport
