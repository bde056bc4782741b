/*
 * Supplies the tests with a finished fixture folder and a way to run other programs. FixtureFolder
 * decides once per process: the folder that TRUST_FIXTURES names counts only if IsComplete finds
 * its "complete" entry, otherwise the script fills a temporary folder through RunProgram. Later
 * calls return that same path.
 */
#include "tests/trust/fixture_set.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace trusttest {

namespace {

bool IsComplete(const std::filesystem::path& Folder) { return std::filesystem::exists(Folder / "complete"); }

}  // namespace

int RunProgram(const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Child = 0;
  int Failed = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  if (Failed != 0) return -1;
  int Status = 0;
  // A child ended by a signal has no exit code, so it gives -1 like a failed start; no real exit
  // code is negative.
  if (waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return -1;
  return WEXITSTATUS(Status);
}

std::string SignerName(std::string_view OneLine) { return std::string(OneLine); }

const std::filesystem::path& FixtureFolder() {
  static const std::filesystem::path Folder = [] {
    const char* Given = std::getenv("TRUST_FIXTURES");
    if (Given != nullptr && IsComplete(Given)) return std::filesystem::path(Given);
    // Static, so that the folder object outlives this lambda, whose result is only its path. After
    // the throw below, the next call runs the lambda again.
    static testsupport::TTempFolder Own;
    if (RunProgram({"python3", TRUST_FIXTURE_SCRIPT, Own.Path().string()}) != 0 || !IsComplete(Own.Path()))
      throw std::runtime_error("make_fixtures.py failed");
    return Own.Path();
  }();
  return Folder;
}

}  // namespace trusttest
