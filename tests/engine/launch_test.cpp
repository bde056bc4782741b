#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/trust/trust.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

// Installers that record each start as one line of their arguments, in brackets, in a log
// beside them; signed by a publisher whose root only this test program trusts, made for the run.
class LaunchTest : public EngineTest {
 public:
  static void SetUpTestSuite() {
    Keys = std::make_unique<testsupport::TTempFolder>();
    const std::string Folder = "'" + Keys->Path().string() + "'";
    Run("'" TEST_PKI "' root " + Folder + " && '" TEST_PKI "' publisher " + Folder + " " + Folder);
  }
  static void TearDownTestSuite() { Keys.reset(); }

  LaunchTest() {
    std::string Reason;
    EXPECT_TRUE(trust::UseTrustStoreFile(Keys->File("root.pem").string(), Reason)) << Reason;
    Engine.Options() = {uoRunUpdate, uoTerminate, uoOverwrite};
  }

  std::filesystem::path StartLog() const { return Folder.File("starts.log"); }

  // The script of an installer with the given first line.
  std::string Installer(const std::string& Interpreter = "#!/bin/sh") const {
    return Interpreter + "\n# an installer for the launch tests\nline=$(printf '[%s]' \"$@\")\necho \"$line\" >> '" +
           StartLog().string() + "'\nexit 0\n";  // the signature follows the script's last line
  }

  std::string Signed(const std::string& Script) const {
    testsupport::WriteFileBytes(Folder.File("content.sh"), Script);
    Run("'" SCRIPTS_DIR "/sign_appended.py' '" + Folder.File("content.sh").string() + "' '" +
        Folder.File("signed.sh").string() + "' --signer '" + Keys->File("publisher.pem").string() + "' --key '" +
        Keys->File("publisher.key").string() + "'");
    return testsupport::ReadFileBytes(Folder.File("signed.sh"));
  }

  // The log once a start with these arguments has been recorded; what it holds after a
  // generous bound otherwise.
  std::string WaitForStart(const std::string& Arguments) const {
    for (int I = 0; I < 200; ++I) {
      if (testsupport::ReadFileBytes(StartLog()).find(Arguments + "\n") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return testsupport::ReadFileBytes(StartLog());
  }

  void ServeInstaller(std::string Bytes, const std::string& RunParameters) {
    TSitePage Page;
    Page.ClientFileName = "setup.sh";
    Page.RunParameters = RunParameters;
    ServeInfo(Page);
    ServeUpdate(std::move(Bytes));
  }

  static void Run(const std::string& Command) { ASSERT_EQ(std::system(Command.c_str()), 0) << Command; }

  static std::unique_ptr<testsupport::TTempFolder> Keys;
};

std::unique_ptr<testsupport::TTempFolder> LaunchTest::Keys;

TEST_F(LaunchTest, StartsTheVerifiedInstallerWithItsParametersAsWords) {
  // Short, in the program's own temporary folder: a page value ends 255 characters on.
  const std::string Marker = (std::filesystem::temp_directory_path() / "i").string();
  // A page value cannot hold a double quote; single quotes and backslashes group words.
  const std::string Parameters = "/S 'two words' back\\ slash a;touch " + Marker + " $(touch " + Marker +
                                 ") `touch " + Marker + "` $HOME";
  ASSERT_LT(Parameters.size(), 255u) << "the build folder's path is too long for this test";
  ServeInstaller(Signed(Installer()), Parameters);
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  const std::string Expected = "[/S][two words][back slash][a;touch][" + Marker + "][$(touch][" + Marker +
                               ")][`touch][" + Marker + "`][$HOME]";
  EXPECT_EQ(WaitForStart(Expected), Expected + "\n");
  EXPECT_FALSE(std::filesystem::exists(Marker));
  EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "OnCannotExecute"), 0);
  EXPECT_TRUE(Application.Terminated());
}

struct TRefusal {
  const char* Name;
  std::string (*Bytes)(const LaunchTest&);
};

void PrintTo(const TRefusal& Refusal, std::ostream* Out) { *Out << Refusal.Name; }

class InstallerNotStarted : public LaunchTest, public ::testing::WithParamInterface<TRefusal> {};

// Every refusal is reported, whether the signature test or the start refused; the program
// still ends. Then a good installer starts: once its start is recorded, the refused one
// would have been recorded before it.
TEST_P(InstallerNotStarted, ReportsThatItCannotExecute) {
  ServeInstaller(GetParam().Bytes(*this), "refused");
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  ASSERT_FALSE(Log.Events.empty());
  EXPECT_EQ(Log.Events.back(), "OnCannotExecute");
  EXPECT_TRUE(Application.Terminated());

  ServeInstaller(Signed(Installer()), "good");
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForStart("[good]"), "[good]\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerNotStarted,
    ::testing::Values(
        TRefusal{"Unsigned", [](const LaunchTest& T) { return T.Installer(); }},
        // A changed comment: the script would still run and record its start.
        TRefusal{"Tampered",
                 [](const LaunchTest& T) {
                   std::string Bytes = T.Signed(T.Installer());
                   Bytes[Bytes.find("installer for")] ^= 0x20;
                   return Bytes;
                 }},
        // Signed and verified, but the system cannot start it.
        TRefusal{"InterpreterMissing", [](const LaunchTest& T) { return T.Signed(T.Installer("#!/nonexistent/sh")); }}),
    [](const ::testing::TestParamInfo<TRefusal>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace enginetest
