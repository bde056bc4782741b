// The signature fixtures on Windows: made on the build machine by make_fixtures.py before the
// run and named by TRUST_FIXTURES ("Z:/..." under Wine).

#include <cstdlib>

#include "tests/trust/fixture_set.h"

namespace trusttest {

const std::filesystem::path& FixtureFolder() {
  static const std::filesystem::path Folder = [] {
    const char* Given = std::getenv("TRUST_FIXTURES");
    return Given != nullptr ? std::filesystem::path(Given) : std::filesystem::path();
  }();
  return Folder;
}

}  // namespace trusttest
