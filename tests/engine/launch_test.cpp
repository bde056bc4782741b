#include <filesystem>
#include <set>

#include "platform/sys/files.h"

#include "tests/engine/launch_fixture.h"

namespace enginetest {
namespace {

TEST_F(LaunchTest, StartsTheVerifiedInstallerWithItsParametersAsWords) {
  // Relative, so short whatever the build folder: a page value ends 255 characters on. A
  // command would run in the installer's folder or in this process's.
  const std::string Marker = "injected-by-the-page";
  // A page value cannot hold a double quote; single quotes and backslashes group words.
  const std::string Parameters = "/S 'two words' back\\ slash a;touch " + Marker + " $(touch " + Marker +
                                 ") `touch " + Marker + "` $HOME";
  ASSERT_LT(Parameters.size(), 255u);
  ServeInstaller(SignedInstaller, Parameters);
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  const std::string Expected = "[/S][two words][back slash][a;touch][" + Marker + "][$(touch][" + Marker +
                               ")][`touch][" + Marker + "`][$HOME]";
  EXPECT_EQ(WaitForStart(Expected), Expected + "\n");
  EXPECT_FALSE(std::filesystem::exists(Marker));
  EXPECT_FALSE(std::filesystem::exists(Folder.File(Marker)));
  // The installer works in the folder that holds it, never in this process's.
  EXPECT_EQ(StartFolder(), std::filesystem::canonical(Folder.Path()).string() + "\n");
  EXPECT_EQ(std::count(Log.Events.begin(), Log.Events.end(), "OnCannotExecute"), 0);
  EXPECT_TRUE(Application.Terminated());
}

// Without a target folder every check downloads into a new private folder of its own, and
// the installer starts there: nothing that an earlier run or another program left in the
// temporary folder is beside it, nor in its working folder.
TEST_F(LaunchTest, WithoutATargetFolderEachInstallerStartsInANewFolderOfItsOwn) {
  Engine.TargetFolder() = u"";
  ServeInstaller(SignedInstaller, "ran");
  const std::filesystem::path Temp(sys::TempFolderPath());
  testsupport::WriteFileBytes(Temp / "libplanted.so", "left by another program");
  std::u16string Path;
  Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Path = FileName; };
  std::set<std::string> Folders;
  for (int Run = 0; Run < 2; ++Run) {
    std::filesystem::remove(StartLog());
    EXPECT_TRUE(Engine.CheckForAnUpdate());
    EXPECT_EQ(WaitForStart("[ran]"), "[ran]\n");
    const std::filesystem::path File(Path), Own = File.parent_path();
    EXPECT_EQ(Own.parent_path(), Temp.parent_path());
    EXPECT_EQ(File.filename(), "setup.sh");
    EXPECT_EQ(StartFolder(), Own.string() + "\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Own), {}), 1) << "only the installer is there";
    EXPECT_TRUE(Folders.insert(Own.string()).second) << Own << " served twice";
  }
}

struct TRefusal {
  const char* Name;
  std::string (*Bytes)(const LaunchTest&);
};

void PrintTo(const TRefusal& Refusal, std::ostream* Out) { *Out << Refusal.Name; }

class InstallerNotStarted : public LaunchTest, public ::testing::WithParamInterface<TRefusal> {};

// Every refusal is reported, whether the signature test or the start refused; the program
// still ends. The host sees the file when it hears of the refusal; then it is gone, with the
// run's folder, from a target folder and from the temporary folder alike. Then a good
// installer starts: once its start is recorded, the refused one would have been recorded
// before it.
TEST_P(InstallerNotStarted, ReportsThatItCannotExecuteAndRemovesTheFile) {
  ServeInstaller(GetParam().Bytes(*this), "refused");
  const std::filesystem::path Temp(sys::TempFolderPath());
  for (const std::u16string& Target : {Folder.Text(), std::u16string()}) {
    SCOPED_TRACE(Target.empty() ? "temporary folder" : "target folder");
    Engine.TargetFolder() = Target;
    std::u16string Path;
    bool SeenAtTheEvent = false;
    Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Path = FileName; };
    Engine.OnCannotExecute() = [&](ui::TObject*) {
      Log.Events.push_back("OnCannotExecute");
      SeenAtTheEvent = std::filesystem::exists(std::filesystem::path(Path));
    };
    EXPECT_TRUE(Engine.CheckForAnUpdate());
    ASSERT_FALSE(Log.Events.empty());
    EXPECT_EQ(Log.Events.back(), "OnCannotExecute");
    EXPECT_TRUE(Application.Terminated());
    EXPECT_TRUE(SeenAtTheEvent);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Path)));
  }
  EXPECT_TRUE(std::filesystem::is_empty(Temp)) << "the refused run's folder stayed";

  ServeInstaller(SignedInstaller, "good");
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(WaitForStart("[good]"), "[good]\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstallerNotStarted,
    ::testing::Values(
        TRefusal{"Unsigned", [](const LaunchTest& T) { return T.InstallerScript(); }},
        // A changed comment: the script would still run and record its start.
        TRefusal{"Tampered",
                 [](const LaunchTest& T) {
                   std::string Bytes = T.SignedInstaller;
                   Bytes[Bytes.find("installer for")] ^= 0x20;
                   return Bytes;
                 }},
        // Signed and verified, but the system cannot start it.
        TRefusal{"InterpreterMissing", [](const LaunchTest& T) { return T.Signed(T.InstallerScript("#!/nonexistent/sh\n")); }}),
    [](const ::testing::TestParamInfo<TRefusal>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace enginetest
