#include "tests/engine/launch_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/trust/trust.h"

namespace enginetest {

LaunchTest::LaunchTest() {
  const std::string Keys = Folder.File("keys").string();
  Run("'" SCRIPTS_DIR "/make_signing_key.sh' '" + Keys + "' 'Test Publisher'");
  std::string Reason;
  EXPECT_TRUE(trust::UseTrustStoreFile(Keys + "/publisher.pem", Reason)) << Reason;
  SignedInstaller = Signed(InstallerScript());
  Engine.Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
}

std::string LaunchTest::InstallerScript(const std::string& Head) const {
  const std::string Arguments = ArgumentsFile().string();
  return Head + "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + Arguments + ".tmp'\nmv '" + Arguments +
         ".tmp' '" + Arguments + "'\nexit 0\n";  // the signature follows the script's last line
}

std::string LaunchTest::Signed(const std::string& Script) const {
  const std::string Keys = Folder.File("keys").string();
  testsupport::WriteFileBytes(Folder.File("unsigned"), Script);
  Run("'" SCRIPTS_DIR "/sign_appended.py' '" + Folder.File("unsigned").string() + "' '" +
      Folder.File("signed").string() + "' --signer '" + Keys + "/publisher.pem' --key '" + Keys + "/publisher.key'");
  return testsupport::ReadFileBytes(Folder.File("signed"));
}

std::string LaunchTest::WaitForArguments() const {
  for (int I = 0; I < 200 && !std::filesystem::exists(ArgumentsFile()); ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return testsupport::ReadFileBytes(ArgumentsFile());
}

void LaunchTest::ServeInstaller(std::string Bytes, const std::string& RunParameters) {
  TSitePage Page;
  Page.ClientFileName = "setup.sh";
  Page.RunParameters = RunParameters;
  ServeInfo(Page);
  ServeUpdate(std::move(Bytes));
}

}  // namespace enginetest
