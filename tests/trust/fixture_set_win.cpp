// The signature fixtures on Windows: made on the build machine by make_fixtures.py before the
// run and named by TRUST_FIXTURES ("Z:/..." under Wine).

#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/trust/fixture_set.h"

namespace trusttest {

const std::filesystem::path& FixtureFolder() {
  static const std::filesystem::path Folder = [] {
    const char* Given = std::getenv("TRUST_FIXTURES");
    return Given != nullptr ? std::filesystem::path(Given) : std::filesystem::path();
  }();
  return Folder;
}

std::string SignerName(std::string_view OneLine) {
  std::string Name;
  while (!OneLine.empty()) {
    const std::size_t Cut = OneLine.rfind(", ");
    const std::string_view Attribute = Cut == std::string_view::npos ? OneLine : OneLine.substr(Cut + 2);
    const std::size_t Equals = Attribute.find(" = ");
    if (!Name.empty()) Name += ", ";
    if (Equals == std::string_view::npos) {
      Name += Attribute;
    } else {
      Name.append(Attribute.substr(0, Equals)).append("=").append(Attribute.substr(Equals + 3));
    }
    OneLine = Cut == std::string_view::npos ? std::string_view() : OneLine.substr(0, Cut);
  }
  return Name;
}

}  // namespace trusttest
