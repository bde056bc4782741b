#include <filesystem>

#include "tests/engine/launch_fixture.h"

namespace enginetest {
namespace {

TEST_F(LaunchTest, StartsTheVerifiedInstallerWithItsParametersAsWords) {
  // Relative, so short whatever the build folder: a page value ends 255 characters on. A
  // command would run in this process's folder, where the installer starts.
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
