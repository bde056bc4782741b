// Linked into every test program: a test needs nothing from the machine and leaves nothing
// on it. Before any test runs, the proxy settings of the environment are dropped (a test of
// proxies sets its own) and the program gets a temporary folder of its own, inside the one
// it was given, removed with everything in it when the program ends.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Every folder from the root down to Folder lets others pass through.
bool OthersCanPassThrough(const std::filesystem::path& Folder) {
  for (std::filesystem::path Step = Folder; Step != Step.parent_path(); Step = Step.parent_path()) {
    struct stat Info {};
    if (stat(Step.c_str(), &Info) != 0 || (Info.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

class TTestEnvironment {
 public:
  TTestEnvironment() {
    for (const char* Name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy",
                             "no_proxy", "NO_PROXY"})
      unsetenv(Name);
    const char* Given = std::getenv("TMPDIR");
    std::string Base = Given != nullptr && Given[0] == '/' ? Given : "/tmp";
    // Others may pass through, never list: a test that acts as a second user reaches the
    // folder it shares with that user inside. A checkout in a folder closed to others (a
    // private folder of the user's) would keep that user out, so /tmp serves then.
    mkdir(Base.c_str(), 0711);
    if (!OthersCanPassThrough(Base)) Base = "/tmp";
    std::string Template = Base + "/updater-tests-XXXXXX";
    if (mkdtemp(Template.data()) == nullptr || chmod(Template.c_str(), 0711) != 0) std::abort();
    FFolder = Template;
    FOwner = getpid();
    setenv("TMPDIR", FFolder.c_str(), 1);
  }
  ~TTestEnvironment() {
    // A child that ends through exit() must not take its parent's folder away.
    if (getpid() != FOwner) return;
    std::error_code Ignored;
    std::filesystem::remove_all(FFolder, Ignored);
  }
  TTestEnvironment(const TTestEnvironment&) = delete;
  TTestEnvironment& operator=(const TTestEnvironment&) = delete;

 private:
  std::string FFolder;
  pid_t FOwner = 0;
};

const TTestEnvironment Environment;

}  // namespace
