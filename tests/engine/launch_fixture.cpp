/*
 * Makes signed shell installers, serves them and watches for the trace they leave when started.
 * The suite setup creates the keys once, and the constructor already needs them, since it trusts
 * their root and signs a default script. ServeInstaller then offers the bytes to the engine, and
 * WaitForStart polls the log that the script itself writes.
 */
#include "tests/engine/launch_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/trust/trust.h"

namespace enginetest {

std::unique_ptr<testsupport::TTempFolder> LaunchTest::Keys;

void LaunchTest::SetUpTestSuite() {
  Keys = std::make_unique<testsupport::TTempFolder>();
  const std::string Folder = "'" + Keys->Path().string() + "'";
  Run("'" TEST_PKI "' root " + Folder + " && '" TEST_PKI "' publisher " + Folder + " " + Folder);
}

LaunchTest::LaunchTest() {
  std::string Reason;
  EXPECT_TRUE(trust::UseTrustStoreFile(Keys->File("root.pem").string(), Reason)) << Reason;
  SignedInstaller = Signed(InstallerScript());
  Engine.Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
}

// printf repeats its format for each argument, so a and 'b c' give the line [a][b c]. The exit
// keeps the shell from running on into the signature bytes.
std::string LaunchTest::InstallerScript(const std::string& Head) const {
  return Head + "# an installer for the launch tests\npwd -P > '" + Folder.File("start-folder").string() +
         "'\nline=$(printf '[%s]' \"$@\")\necho \"$line\" >> '" + StartLog().string() +
         "'\nexit 0\n";  // the signature follows the script's last line
}

std::string LaunchTest::Signed(const std::string& Script) const {
  testsupport::WriteFileBytes(Folder.File("content.sh"), Script);
  Run("'" SCRIPTS_DIR "/sign_appended.py' '" + Folder.File("content.sh").string() + "' '" +
      Folder.File("signed.sh").string() + "' --signer '" + Keys->File("publisher.pem").string() + "' --key '" +
      Keys->File("publisher.key").string() + "'");
  return testsupport::ReadFileBytes(Folder.File("signed.sh"));
}

std::string LaunchTest::WaitForStart(const std::string& Arguments) const {
  // 200 rounds of 50 ms wait about ten seconds; the newline in the search keeps a half-written
  // line from matching.
  for (int I = 0; I < 200; ++I) {
    if (testsupport::ReadFileBytes(StartLog()).find(Arguments + "\n") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return testsupport::ReadFileBytes(StartLog());
}

void LaunchTest::ServeInstaller(std::string Bytes, const std::string& RunParameters) {
  TSitePage Page;
  Page.ClientFileName = "setup.sh";
  Page.RunParameters = RunParameters;
  ServeInfo(Page);
  ServeUpdate(std::move(Bytes));
}

}  // namespace enginetest
