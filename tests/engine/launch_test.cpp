#include <chrono>
#include <thread>

#include "tests/engine/launch_fixture.h"

namespace enginetest {
namespace {

TEST_F(LaunchTest, StartsTheVerifiedInstallerWithItsParametersAsWords) {
  const std::string Marker = Folder.File("injected").string();
  ServeInstaller(SignedInstaller,
                 // A page value cannot hold a double quote; single quotes and backslashes group words.
                 "/S 'two words' back\\ slash a;touch " + Marker + " $(touch " + Marker + ") `touch " +
                     Marker + "` $HOME");
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForArguments(), "/S\ntwo words\nback slash\na;touch\n" + Marker + "\n$(touch\n" + Marker +
                                    ")\n`touch\n" + Marker + "`\n$HOME\n");
  EXPECT_FALSE(std::filesystem::exists(Marker));
  EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "OnCannotExecute"), 0);
  EXPECT_TRUE(Application.Terminated());
}

TEST_F(LaunchTest, TamperedOrUnsignedInstallerIsNeverStarted) {
  std::string Tampered = SignedInstaller;
  Tampered[12] ^= 1;
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"Tampered", Tampered},
      {"Unsigned", InstallerScript()},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    ServeInstaller(Case.Bytes, "");
    Log.Events.clear();
    EXPECT_TRUE(Engine.CheckForAnUpdate());
    EXPECT_EQ(Log.Events.back(), "OnCannotExecute");
    EXPECT_TRUE(Application.Terminated());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(std::filesystem::exists(ArgumentsFile()));
}

}  // namespace
}  // namespace enginetest
