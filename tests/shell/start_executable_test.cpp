// Executables started for real: the words they receive, the session they run in, the bytes
// that run, and the codes of the ways a start fails.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/shell.h"
#include "platform/sys/files_posix.h"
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
                   shell::TFileToStart* Verified = nullptr, std::uint64_t VerifiedLength = UINT64_MAX) {
  return shell::StartFile(0, u"open", Text(File), Parameters, Directory, shell::ShowNormal, Verified, VerifiedLength);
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

TEST(StartExecutable, StartsTheTestedBytesNotWhatThePathNamesNow) {
  testsupport::TTempFolder Folder;
  const fs::path Script = Folder.File("setup");
  const fs::path Output = Folder.File("which");
  const auto Writes = [&](const std::string& Word) {
    return "echo " + Word + " > '" + Output.string() + ".tmp' && mv '" + Output.string() + ".tmp' '" +
           Output.string() + "'";
  };
  const fs::perms OwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
  WriteScript(Script, Writes("verified"), OwnerReadWrite);
  shell::TFileToStart Verified(Text(Script));
  ASSERT_TRUE(Verified);
  // Swapped after the check: a new file under the same name.
  WriteScript(Folder.File("swap"), Writes("swapped"), OwnerReadWrite);
  fs::rename(Folder.File("swap"), Script);

  ASSERT_GT(Open(Script, u"", u"", &Verified), 32);
  ASSERT_TRUE(WaitForFile(Output));
  EXPECT_EQ(ReadFileBytes(Output), "verified\n");
  EXPECT_EQ(fs::status(Script).permissions(), OwnerReadWrite);  // the swapped-in file was not touched
}

// A signature appended to a script is read by its interpreter too, and parts of a signature
// are not covered by it: only the verified bytes may run, from the copy that was tested,
// whatever happens to the file after the copy was made. A big program is copied to disk,
// not held in memory.
TEST(StartExecutable, RunsOnlyTheTestedLeadingBytesOfAScript) {
  for (const std::size_t Filler : {std::size_t{0}, std::size_t{65} << 20}) {
    SCOPED_TRACE(Filler);
    testsupport::TTempFolder Folder;
    const testsupport::TTmpDirScope Tmp(Folder.Path());
    const fs::path Script = Folder.File("setup");
    const fs::path Output = Folder.File("ran");
    const fs::path Injected = Folder.File("injected");
    // The output appears as the interpreter ends, after anything that follows would have run.
    const std::string Verified = "#!/bin/sh\ntrap \"mv '" + Output.string() + ".tmp' '" + Output.string() +
                                 "'\" EXIT\necho verified > '" + Output.string() + ".tmp'\n" +
                                 (Filler == 0 ? "" : std::string(Filler, '#') + "\n");
    const std::string Unverified = "touch '" + Injected.string() + "'\n";
    testsupport::WriteFileBytes(Script, Verified + Unverified);
    fs::permissions(Script, fs::perms::owner_read | fs::perms::owner_write);
    shell::TFileToStart File(Text(Script));
    ASSERT_TRUE(File);
    const std::string Copy = fs::read_symlink("/proc/self/fd/" + std::to_string(sys::Fd(File.Tested())));
    EXPECT_EQ(Copy.rfind(Filler == 0 ? "/memfd:" : sys::Utf16ToUtf8(sys::TempFolderPath()), 0), 0u) << Copy;
    // Changed in place once the copy exists: what runs is still what was tested.
    testsupport::WriteFileBytes(Script, "#!/bin/sh\n" + Unverified);

    ASSERT_GT(Open(Script, u"", u"", &File, Verified.size()), 32);
    ASSERT_TRUE(WaitForFile(Output));
    EXPECT_EQ(ReadFileBytes(Output), "verified\n");
    EXPECT_FALSE(fs::exists(Injected));
  }
}

// Only a regular file of this user that nobody else can write is tested and started.
TEST(StartExecutable, FileToStartRefusesWhatOthersCanChange) {
  testsupport::TTempFolder Folder;
  const fs::perms OwnerReadWrite = fs::perms::owner_read | fs::perms::owner_write;
  for (const char* Name : {"own", "group-writable", "others-writable", "other user"})
    WriteScript(Folder.File(Name), "exit 0", OwnerReadWrite);
  fs::permissions(Folder.File("group-writable"), fs::perms::group_write, fs::perm_options::add);
  fs::permissions(Folder.File("others-writable"), fs::perms::others_write, fs::perm_options::add);
  const bool Root = geteuid() == 0;
  if (Root) {
    ASSERT_EQ(chown(Folder.File("other user").c_str(), 65534, 65534), 0);
  }
  fs::create_symlink(Folder.File("own"), Folder.File("link"));
  ASSERT_EQ(mkfifo(Folder.File("fifo").c_str(), 0600), 0);

  EXPECT_TRUE(shell::TFileToStart(Text(Folder.File("own"))));
  for (const char* Name : {"group-writable", "others-writable", "link", "fifo", "missing"})
    EXPECT_FALSE(shell::TFileToStart(Text(Folder.File(Name)))) << Name;
  EXPECT_FALSE(shell::TFileToStart(Folder.Text()));
  if (Root) {
    EXPECT_FALSE(shell::TFileToStart(Text(Folder.File("other user"))));
  }
}

TEST(StartExecutable, StartsAnElfProgramInTheGivenFolderAndMakesItExecutableForItsOwnerOnly) {
  testsupport::TTempFolder Folder;
  const fs::path Program = Folder.File("tool");
  fs::copy_file("/usr/bin/touch", Program);
  fs::permissions(Program, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);

  const std::intptr_t Result =
      shell::StartFile(0, u"OPEN", Text(Program), u"'made by tool'", Folder.Text(), shell::ShowNormal);
  ASSERT_GT(Result, 32);
  EXPECT_TRUE(WaitForFile(Folder.File("made by tool")));
  EXPECT_EQ(fs::status(Program).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // A tested program runs from its copy, which nothing holds open for writing any more.
  shell::TFileToStart Tested(Text(Program));
  ASSERT_GT(Open(Program, u"'made by copy'", Folder.Text(), &Tested), 32);
  EXPECT_TRUE(WaitForFile(Folder.File("made by copy")));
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
      {"missing file", u"open", Folder.File("missing"), u"", shell::ErrFileNotFound},
      {"empty file name", u"open", "", u"", shell::ErrFileNotFound},
      {"link not followed", u"open", Folder.File("link"), u"", shell::ErrAccessDenied},
      {"folder", u"open", Folder.Path(), u"", shell::ErrAccessDenied},
      {"ELF header on garbage", u"open", Folder.File("garbage"), u"", shell::ErrBadFormat},
      {"missing interpreter", u"open", Folder.File("orphan"), u"", shell::ErrFileNotFound},
      {"other verb", u"print", Script, u"", shell::ErrNoAssociation},
      {"missing start folder", u"open", Script, Text(Folder.File("missing")), shell::ErrPathNotFound},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(shell::StartFile(0, Case.Operation, Text(Case.File), u"", Case.Directory, shell::ShowNormal),
              Case.Expected)
        << Case.Name;
  }
}

}  // namespace
