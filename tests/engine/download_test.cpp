/*
 * Checks where the engine writes a downloaded file and when it may replace one already there. The
 * path starts as the target folder joined with a name from the information page; handlers may then
 * change it, and the page's name must not lead out of the folder. The tests look at the paths the
 * handlers are given and at the bytes on disk after the check. Where a test runs several checks,
 * files left by one pass are still there in the next, so they are written anew or uoOverwrite is
 * set.
 */
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

TEST_F(EngineTest, OverwriteDecisions) {
  const struct {
    const char* Name;
    bool OptionOverwrite;
    std::optional<bool> HandlerSets;  // what OnClientFileExists leaves in Overwrite
    bool Replaced;
  } Cases[] = {
      {"OptionOffNoHandler", false, std::nullopt, false},
      {"OptionOnNoHandler", true, std::nullopt, true},
      {"HandlerAllows", false, true, true},
      {"HandlerRefuses", true, false, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Written anew for each case, as an earlier one may have replaced it.
    testsupport::WriteFileBytes(Folder.File("setup.bin"), "old");
    Engine.Options() = {uoTerminate};
    if (Case.OptionOverwrite) Engine.Options().Include(uoOverwrite);
    // Starts as the opposite of the value expected, so the comparison after the check fails if the
    // handler is never called.
    bool OfferedOverwrite = !Case.OptionOverwrite;
    Engine.OnClientFileExists() = [&](ui::TObject*, std::u16string& FileName, bool& Overwrite) {
      EXPECT_EQ(FileName, TargetPath("setup.bin"));
      OfferedOverwrite = Overwrite;
      if (Case.HandlerSets) Overwrite = *Case.HandlerSets;
    };
    EXPECT_EQ(Engine.CheckForAnUpdate(), Case.Replaced);
    EXPECT_EQ(OfferedOverwrite, Case.OptionOverwrite);
    EXPECT_EQ(DownloadedFile(), Case.Replaced ? "update file bytes" : "old");
  }
}

TEST_F(EngineTest, ExistsHandlerMayRedirectTheDownload) {
  testsupport::WriteFileBytes(Folder.File("setup.bin"), "old");
  Engine.OnClientFileExists() = [&](ui::TObject*, std::u16string& FileName, bool& Overwrite) {
    // Redirects to a name that does not exist yet; the file that caused the question keeps its
    // bytes.
    FileName = TargetPath("other.bin");
    Overwrite = true;
  };
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(DownloadedFile(), "old");
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("other.bin")), "update file bytes");
}

TEST_F(EngineTest, ClientFileNameHandlerChangesThePathThatIsTestedAndWritten) {
  // uoOverwrite is off here, so testing this path would make the check fail.
  testsupport::WriteFileBytes(Folder.File("setup.bin"), "old");  // not looked at any more
  std::u16string Seen;
  Engine.OnGetClientFileName() = [&](ui::TObject*, std::u16string& FileName) {
    Seen = FileName;
    FileName = TargetPath("renamed.bin");
  };
  std::u16string Before, After;
  Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Before = FileName; };
  Engine.OnAfterDownload() = [&](ui::TObject*, const std::u16string& FileName) { After = FileName; };
  EXPECT_TRUE(Engine.CheckForAnUpdate());
  EXPECT_EQ(Seen, TargetPath("setup.bin"));
  EXPECT_EQ(Before, TargetPath("renamed.bin"));
  EXPECT_EQ(After, TargetPath("renamed.bin"));
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("renamed.bin")), "update file bytes");
  EXPECT_EQ(DownloadedFile(), "old");
}

TEST_F(EngineTest, PageNeverChoosesTheFolder) {
  // Both kinds of slash count as separators: each name comes down to its last part, setup.bin.
  for (const char* Name : {"..\\..\\setup.bin", "C:\\Windows\\setup.bin", "../../setup.bin", "/etc/setup.bin"}) {
    TSitePage Page;
    Page.ClientFileName = Name;
    ServeInfo(Page);
    std::u16string Path;
    Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Path = FileName; };
    // Each name ends in the same file, which the previous pass has left behind.
    Engine.Options().Include(uoOverwrite);
    EXPECT_TRUE(Engine.CheckForAnUpdate()) << Name;
    EXPECT_EQ(Path, TargetPath("setup.bin")) << Name;
  }
}

#ifdef _WIN32
// Windows gives these names to devices in every folder, whatever follows a dot: the download
// never writes to one, and the host hears that the file could not be stored. (Wine refuses
// to create such a file by itself; Windows would open the device.)
TEST_F(EngineTest, DeviceNamesAreNeverWrittenTo) {
  Engine.Options().Include(uoOverwrite);
  for (const char* Name : {"NUL", "con.exe", "Com1", "lpt9.setup.exe", "AUX .msi", "CONOUT$"}) {
    TSitePage Page;
    Page.ClientFileName = Name;
    ServeInfo(Page);
    // Empties the log, so the events looked at below come from this name's check.
    Log.Events.clear();
    EXPECT_FALSE(Engine.CheckForAnUpdate()) << Name;
    // Guards the index size() - 2, which would wrap round on a shorter list.
    ASSERT_GE(Log.Events.size(), 2u) << Name;
    EXPECT_EQ(Log.Events[Log.Events.size() - 2], "OnCannotStore") << Name;
    EXPECT_EQ(Log.Events.back(), "OnAfterDownload") << Name;
  }
}
#endif

// Without a target folder each check downloads into a new folder of its own inside the
// private temporary folder, and the installer goes nowhere else.
TEST_F(EngineTest, TargetFolderIsUsedOnlyWhenItExists) {
  // A path that exists but is no folder; it must be treated like a missing one.
  testsupport::WriteFileBytes(Folder.File("a-file"), "");
  std::u16string Path;
  Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Path = FileName; };
  Engine.Options().Include(uoOverwrite);
  std::filesystem::create_directory(Folder.File("target"));
  const std::u16string Target = Folder.Text() + u"target";
  const std::u16string Temp = sys::TempFolderPath();
  const std::u16string Inside = Folder.Text().substr(0, Folder.Text().size() - 1);  // any separator follows
  // The temporary folder has to lie within the test's own folder, so the run folders made below
  // stay inside it.
  ASSERT_EQ(Temp.rfind(Inside, 0), 0u);
  const struct {
    std::u16string TargetFolder;
    std::u16string Expected;  // empty: setup.bin in a new folder of the run's own
  } Cases[] = {
      {Target + u"/", Target + u"/setup.bin"},
      // Joined as given: without a trailing separator the name runs on.
      {Target, Target + u"setup.bin"},
      {Folder.Text() + u"missing/", u""},
      {Folder.Text() + u"a-file", u""},
      {u"", u""},
  };
  std::set<std::u16string> RunFolders;
  for (const auto& Case : Cases) {
    Engine.TargetFolder() = Case.TargetFolder;
    EXPECT_TRUE(Engine.CheckForAnUpdate());
    if (!Case.Expected.empty()) {
      EXPECT_EQ(Path, Case.Expected);
      continue;
    }
    // Keeps its trailing separator, which the next line relies on by appending the name directly.
    const std::u16string RunFolder = sys::FolderOf(Path);
    EXPECT_EQ(Path, RunFolder + u"setup.bin");
    EXPECT_EQ(RunFolder.rfind(Temp, 0), 0u);
    EXPECT_EQ(sys::FolderOf(RunFolder.substr(0, RunFolder.size() - 1)), Temp) << "directly inside it";
    EXPECT_TRUE(RunFolders.insert(RunFolder).second) << "a folder used twice";
    EXPECT_EQ(testsupport::ReadFileBytes(std::filesystem::path(Path)), "update file bytes");
  }
  // One for each of the three cases with an empty Expected.
  EXPECT_EQ(RunFolders.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Temp + u"setup.bin")));
}

}  // namespace
}  // namespace enginetest
