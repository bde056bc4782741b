#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/trust/trust.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

// An installer that writes its arguments, one per line, beside itself: signed by a
// publisher that only this test trusts.
class LaunchTest : public EngineTest {
 public:
  LaunchTest() {
    const std::string Keys = Folder.File("keys").string();
    Run("'" SCRIPTS_DIR "/make_signing_key.sh' '" + Keys + "' 'Test Publisher'");
    std::string Reason;
    EXPECT_TRUE(trust::UseTrustStoreFile(Keys + "/publisher.pem", Reason)) << Reason;
    testsupport::WriteFileBytes(Folder.File("installer.sh"),
                                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                    ArgumentsFile().string() + ".tmp'\nmv '" + ArgumentsFile().string() + ".tmp' '" +
                                    ArgumentsFile().string() + "'\n"
                                "exit 0\n");  // the signature follows the script's last line
    Run("'" SCRIPTS_DIR "/sign_appended.py' '" + Folder.File("installer.sh").string() + "' '" +
        Folder.File("signed.sh").string() + "' --signer '" + Keys + "/publisher.pem' --key '" + Keys + "/publisher.key'");
    Engine.Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
  }

  std::filesystem::path ArgumentsFile() const { return Folder.File("arguments"); }

  // The arguments the installer received, once it has run; empty when it did not within a
  // generous bound.
  std::string WaitForArguments() const {
    for (int I = 0; I < 200 && !std::filesystem::exists(ArgumentsFile()); ++I)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return testsupport::ReadFileBytes(ArgumentsFile());
  }

  void ServeInstaller(std::string Bytes, const std::string& RunParameters) {
    TSitePage Page;
    Page.ClientFileName = "setup.sh";
    Page.RunParameters = RunParameters;
    ServeInfo(Page);
    ServeUpdate(std::move(Bytes));
  }

  static void Run(const std::string& Command) { ASSERT_EQ(std::system(Command.c_str()), 0) << Command; }
};

TEST_F(LaunchTest, StartsTheVerifiedInstallerWithItsParametersAsWords) {
  const std::string Marker = Folder.File("injected").string();
  ServeInstaller(testsupport::ReadFileBytes(Folder.File("signed.sh")),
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
  std::string Tampered = testsupport::ReadFileBytes(Folder.File("signed.sh"));
  Tampered[12] ^= 1;
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"Tampered", Tampered},
      {"Unsigned", testsupport::ReadFileBytes(Folder.File("installer.sh"))},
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
