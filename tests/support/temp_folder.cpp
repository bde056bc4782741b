/*
 * Gives tests a temporary folder, a scoped change of the variable that names the system's
 * temporary folder, and whole-file reads and writes. The folder and the variable are both restored
 * by destructors, so a scope pointing into a TTempFolder should be declared after it and thus end
 * first.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/sys/text.h"

namespace testsupport {

// A new folder of a random name, made by this call: never one that was there before.
TTempFolder::TTempFolder() {
  std::random_device Random;
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    FPath = std::filesystem::temp_directory_path() / ("updater-test-" + std::to_string(Random()));
    std::error_code Failed;
    // create_directory returns false for a name already taken, so a collision leads to another
    // random name; after 100 attempts the constructor throws.
    if (std::filesystem::create_directory(FPath, Failed)) {
      std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, Failed);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TTempFolder::~TTempFolder() {
  std::error_code Ignored;
  // The error code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(FPath, Ignored);
}

std::u16string TTempFolder::Text() const { return sys::Utf8ToUtf16(FPath.string() + "/"); }

namespace {

// The variable that names the temporary folder: TMP is the first that Windows reads.
#ifdef _WIN32
constexpr const char* TmpVariable = "TMP";
// On Windows an empty value removes the variable, so null and "" have the same effect.
void SetVariable(const char* Value) { _putenv_s(TmpVariable, Value != nullptr ? Value : ""); }
#else
constexpr const char* TmpVariable = "TMPDIR";
void SetVariable(const char* Value) { Value != nullptr ? setenv(TmpVariable, Value, 1) : unsetenv(TmpVariable); }
#endif

}  // namespace

TTmpDirScope::TTmpDirScope(const std::filesystem::path& Folder) {
  const char* Old = std::getenv(TmpVariable);
  // Remembers whether the variable was set at all, since set but empty must not come back as
  // unset. The value is copied because changing the environment can invalidate the pointer from
  // getenv.
  FHad = Old != nullptr;
  if (FHad) FOld = Old;
  SetVariable(Folder.string().c_str());
}

TTmpDirScope::~TTmpDirScope() { SetVariable(FHad ? FOld.c_str() : nullptr); }

// A file that cannot be opened reads as an empty string, the same as an empty file.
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
