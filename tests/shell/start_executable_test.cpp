// Executables started for real: the words they receive, the session they run in, the bytes
// that run, and the codes of the ways a start fails.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/shell.h"
#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "tests/shell/child_output.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using shelltest::WaitForFile;
using shelltest::WriteScript;
using testsupport::ReadFileBytes;

std::u16string Text(const fs::path& Path) { return sys::Utf8ToUtf16(Path.string()); }

std::intptr_t Open(const fs::path& File, std::u16string_view Parameters = u"", std::u16string_view Directory = u"",
                   int VerifiedFd = -1) {
  return shell::ShellExecute(0, u"open", Text(File), Parameters, Directory, shell::SW_SHOWNORMAL, VerifiedFd);
}

struct TSplitCase {
  std::u16string Parameters;
  std::vector<std::u16string> Words;
};

// Each marker file would appear if anything ran a parameter through a shell.
const char* const InjectionMarkers[] = {"m1", "m2", "m3", "m4", "m5", "m6"};

const TSplitCase SplitCases[] = {
    {u"", {}},
    {u"  a  b\tc\nd ", {u"a", u"b", u"c", u"d"}},
    {u"\"two words\" 'single quoted'", {u"two words", u"single quoted"}},
    {u"a\\ b c\\\\d \\'e", {u"a b", u"c\\d", u"'e"}},
    {u"'it'\\''s' \"\" ''", {u"it's", u"", u""}},
    {u"\"q\\\"q \\$x \\`y\\` \\\\ \\n\"", {u"q\"q $x `y` \\ \\n"}},
    {u"'no \\ escapes \"here\" $x'", {u"no \\ escapes \"here\" $x"}},
    {u"/S /D=C:\\Program Files\\X", {u"/S", u"/D=C:Program", u"FilesX"}},
    {u"one;touch m1 | touch m2 && touch m3 &", {u"one;touch", u"m1", u"|", u"touch", u"m2", u"&&", u"touch", u"m3", u"&"}},
    {u"$(touch m4) `touch m5` \"$(touch m6)\"", {u"$(touch", u"m4)", u"`touch", u"m5`", u"$(touch m6)"}},
    {u"$HOME ${HOME} ~ ~/x * ?.sh [a-z]*", {u"$HOME", u"${HOME}", u"~", u"~/x", u"*", u"?.sh", u"[a-z]*"}},
    {u"\"open double quote", {u"open double quote"}},
    {u"'open single quote", {u"open single quote"}},
    {u"trailing\\", {u"trailing\\"}},
    {u"joined\\\nline \\\n", {u"joinedline"}},
    {u"Grüße \"日本 語\"", {u"Grüße", u"日本 語"}},
};

TEST(StartExecutable, PassesParametersAsShellWordsWithoutExpandingAnything) {
  testsupport::TTempFolder Folder;
  const fs::path Script = Folder.File("print-arguments");
  const fs::path Output = Folder.File("arguments");
  // Run in the temporary folder: a glob would list its files, a "touch m1" would land there.
  // The count comes first: printf prints its format once even for no words at all.
  WriteScript(Script, "printf '%s\\0' $# \"$@\" > '" + Output.string() + ".tmp' && mv '" + Output.string() + ".tmp' '" +
                          Output.string() + "'",
              fs::perms::owner_read | fs::perms::owner_write);

  for (const TSplitCase& Case : SplitCases) {
    SCOPED_TRACE(sys::Utf16ToUtf8(Case.Parameters));
    fs::remove(Output);
    ASSERT_GT(Open(Script, Case.Parameters, Folder.Text()), 32);
    ASSERT_TRUE(WaitForFile(Output));
    std::vector<std::string> Expected{std::to_string(Case.Words.size())};
    for (const std::u16string& Word : Case.Words) Expected.push_back(sys::Utf16ToUtf8(Word));
    EXPECT_EQ(shelltest::ZeroTerminatedWords(ReadFileBytes(Output)), Expected);
  }
  for (const char* Marker : InjectionMarkers) EXPECT_FALSE(fs::exists(Folder.File(Marker))) << Marker;
}

TEST(StartExecutable, ProgramRunsInItsOwnSessionAndIsNotOurChild) {
  testsupport::TTempFolder Folder;
  const fs::path Script = Folder.File("report-ids");
  const fs::path Output = Folder.File("stat");
  WriteScript(Script, "cat /proc/$$/stat > '" + Output.string() + ".tmp' && mv '" + Output.string() + ".tmp' '" +
                          Output.string() + "'",
              fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_GT(Open(Script), 32);
  ASSERT_TRUE(WaitForFile(Output));
  const shelltest::TProcessIds Ids = shelltest::ParseProcessStat(ReadFileBytes(Output));
  EXPECT_EQ(Ids.Session, Ids.Pid);
  EXPECT_NE(Ids.Session, getsid(0));
  EXPECT_NE(Ids.Parent, getpid());
}

TEST(StartExecutable, StartsTheBytesBehindTheVerifiedDescriptorNotWhatThePathNamesNow) {
  testsupport::TTempFolder Folder;
  const fs::path Script = Folder.File("setup");
  const fs::path Output = Folder.File("which");
  const auto Writes = [&](const std::string& Word) {
    return "echo " + Word + " > '" + Output.string() + ".tmp' && mv '" + Output.string() + ".tmp' '" +
           Output.string() + "'";
  };
  const fs::perms OwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
  WriteScript(Script, Writes("verified"), OwnerReadWrite);
  const sys::TFileHandle Verified = sys::OpenForReading(Text(Script));
  ASSERT_TRUE(Verified);
  // Swapped after the check: a new file under the same name.
  WriteScript(Folder.File("swap"), Writes("swapped"), OwnerReadWrite);
  fs::rename(Folder.File("swap"), Script);

  ASSERT_GT(Open(Script, u"", u"", Verified.Get()), 32);
  ASSERT_TRUE(WaitForFile(Output));
  EXPECT_EQ(ReadFileBytes(Output), "verified\n");
  struct stat VerifiedInfo {};
  ASSERT_EQ(fstat(Verified.Get(), &VerifiedInfo), 0);
  EXPECT_EQ(VerifiedInfo.st_mode & 07777, 0700u);
  EXPECT_EQ(fs::status(Script).permissions(), OwnerReadWrite);  // the swapped-in file was not touched
}

// A signature appended to a script is read by its interpreter too, and parts of a signature
// are not covered by it: only the verified bytes may run.
TEST(StartExecutable, RunsOnlyTheVerifiedLeadingBytesOfAScript) {
  testsupport::TTempFolder Folder;
  const fs::path Script = Folder.File("setup");
  const fs::path Output = Folder.File("ran");
  const fs::path Injected = Folder.File("injected");
  // The output appears as the interpreter ends, after anything that follows would have run.
  const std::string Verified = "#!/bin/sh\ntrap \"mv '" + Output.string() + ".tmp' '" + Output.string() +
                               "'\" EXIT\necho verified > '" + Output.string() + ".tmp'\n";
  testsupport::WriteFileBytes(Script, Verified + "touch '" + Injected.string() + "'\n");
  const sys::TFileHandle File = sys::OpenForReading(Text(Script));
  ASSERT_TRUE(File);
  ASSERT_GT(shell::ShellExecute(0, u"open", Text(Script), u"", u"", shell::SW_SHOWNORMAL, File.Get(), Verified.size()),
            32);
  ASSERT_TRUE(WaitForFile(Output));
  EXPECT_EQ(ReadFileBytes(Output), "verified\n");
  EXPECT_FALSE(fs::exists(Injected));
}

TEST(StartExecutable, StartsAnElfProgramInTheGivenFolderAndMakesItExecutableForItsOwnerOnly) {
  testsupport::TTempFolder Folder;
  const fs::path Program = Folder.File("tool");
  fs::copy_file("/usr/bin/touch", Program);
  fs::permissions(Program, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);

  const std::intptr_t Result = shell::ShellExecute(0, u"OPEN", Text(Program), u"'made by tool'", Folder.Text(),
                                                   shell::SW_SHOWNORMAL);
  ASSERT_GT(Result, 32);
  EXPECT_TRUE(WaitForFile(Folder.File("made by tool")));
  EXPECT_EQ(fs::status(Program).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

TEST(StartExecutable, ReportsEachFailureAsItsWindowsCode) {
  testsupport::TTempFolder Folder;
  const fs::perms OwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
  const fs::path Script = Folder.File("script");
  WriteScript(Script, "exit 0", OwnerReadWrite);
  fs::create_symlink(Script, Folder.File("link"));
  testsupport::WriteFileBytes(Folder.File("garbage"), std::string("\x7f" "ELF") + std::string(60, '\x5a'));
  testsupport::WriteFileBytes(Folder.File("orphan"), "#!/nonexistent/interpreter\n");

  struct TCase {
    const char* Name;
    std::u16string Operation;
    fs::path File;
    std::u16string Directory;
    std::intptr_t Expected;
  };
  const TCase Cases[] = {
      {"missing file", u"open", Folder.File("missing"), u"", shell::SE_ERR_FNF},
      {"empty file name", u"open", "", u"", shell::SE_ERR_FNF},
      {"link not followed", u"open", Folder.File("link"), u"", shell::SE_ERR_ACCESSDENIED},
      {"folder", u"open", Folder.Path(), u"", shell::SE_ERR_ACCESSDENIED},
      {"ELF header on garbage", u"open", Folder.File("garbage"), u"", shell::ERROR_BAD_FORMAT},
      {"missing interpreter", u"open", Folder.File("orphan"), u"", shell::SE_ERR_FNF},
      {"other verb", u"print", Script, u"", shell::SE_ERR_NOASSOC},
      {"missing start folder", u"open", Script, Text(Folder.File("missing")), shell::SE_ERR_PNF},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(shell::ShellExecute(0, Case.Operation, Text(Case.File), u"", Case.Directory, shell::SW_SHOWNORMAL),
              Case.Expected)
        << Case.Name;
  }
}

}  // namespace
