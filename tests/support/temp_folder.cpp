#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/sys/text.h"

namespace testsupport {

TTempFolder::TTempFolder() {
  std::string Template = (std::filesystem::temp_directory_path() / "updater-test-XXXXXX").string();
  if (mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  FPath = Template;
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  std::filesystem::remove_all(FPath, Ignored);
}

std::u16string TTempFolder::Text() const { return sys::Utf8ToUtf16(FPath.string() + "/"); }

TTmpDirScope::TTmpDirScope(const std::filesystem::path& Folder) {
  const char* Old = std::getenv("TMPDIR");
  FHad = Old != nullptr;
  if (FHad) FOld = Old;
  setenv("TMPDIR", Folder.c_str(), 1);
}

TTmpDirScope::~TTmpDirScope() { FHad ? setenv("TMPDIR", FOld.c_str(), 1) : unsetenv("TMPDIR"); }

std::string ReadFileBytes(const std::filesystem::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Bytes;
  Bytes << In.rdbuf();
  return Bytes.str();
}

void WriteFileBytes(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out << Bytes;
}

}  // namespace testsupport
