/*
 * Runs the current test again in a child process whose /etc/default is covered by a temporary
 * folder, and turns the child's exit status into a result of the parent's test. It must be called
 * from a running test, whose name becomes the child's filter.
 */
#include "tests/support/system_locale.h"

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace testsupport {

void RunUnderSystemLocale(const std::string& Locale) {
  SCOPED_TRACE("system locale " + Locale);
  TTempFolder Folder;
  WriteFileBytes(Folder.File("locale"), "LANG=" + Locale + "\n");
  const ::testing::TestInfo* Test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The exact suite and test name keeps the child from running the program's other tests.
  const std::string Filter = std::string("--gtest_filter=") + Test->test_suite_name() + "." + Test->name();
  const std::string Settings = Folder.Path().string();
  // After sh -c and its script, the next argument becomes $0 (the folder to mount) and the rest $@
  // (the test program and its flags). The link /proc/self/exe is read here because in the child it
  // would name unshare or sh. Mapping to root inside a new user namespace is what allows the mount
  // without real root rights.
  std::vector<std::string> Arguments{"unshare",   "--user", "--map-root-user", "--mount", "sh", "-c",
                                     "mount --bind \"$0\" /etc/default && exec \"$@\"",
                                     Settings,    std::filesystem::read_symlink("/proc/self/exe").string(),
                                     Filter,      "--gtest_brief=1"};
  std::vector<char*> Argv;
  for (std::string& Argument : Arguments) Argv.push_back(Argument.data());
  Argv.push_back(nullptr);
  // An inherited value is left out below, so the child finds one entry for the variable, not two.
  std::vector<std::string> Environment{std::string(PinnedVariable) + "=" + Locale};
  for (char** Entry = environ; *Entry != nullptr; ++Entry)
    if (std::strncmp(*Entry, PinnedVariable, std::strlen(PinnedVariable)) != 0) Environment.emplace_back(*Entry);
  std::vector<char*> Envp;
  for (std::string& Entry : Environment) Envp.push_back(Entry.data());
  Envp.push_back(nullptr);

  pid_t Child = 0;
  ASSERT_EQ(posix_spawnp(&Child, "unshare", nullptr, nullptr, Argv.data(), Envp.data()), 0);
  int Status = 0;
  // Waiting also keeps Folder in place for as long as the child has it mounted.
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the test failed under " << Locale;
}

}  // namespace testsupport
