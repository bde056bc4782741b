/*
 * Checks the POSIX file layer against real files, links, pipes and permissions in a fresh folder
 * for each case. Tests of the temporary folder first point TMPDIR at their own base, so the
 * results depend on nothing else on the machine. Paths go into the layer as UTF-16 and are turned
 * back into UTF-8 to be checked with plain system calls. Many checks look at what was left alone
 * as well as at what was made.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TTempFolder;

TEST(Files, TempPathIsAPrivateFolderEndingInASeparator) {
  TTempFolder Base;
  // Declared after Base, so TMPDIR is restored before the folder it names is removed.
  testsupport::TTmpDirScope Tmp(Base.Path());
  const std::string Path = sys::Utf16ToUtf8(sys::TempFolderPath());
  // For user 1000 and a base of /tmp/updater-test-42 this is /tmp/updater-test-42/updater-1000/.
  EXPECT_EQ(Path, Base.Path().string() + "/updater-" + std::to_string(geteuid()) + "/");
  struct stat Info{};
  ASSERT_EQ(lstat(Path.c_str(), &Info), 0);
  EXPECT_TRUE(S_ISDIR(Info.st_mode));
  // No rights for group or others, whatever the umask of the test run is.
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
}

// Someone else may have taken the usual name first; the files still go to a folder that
// only we control, the same one for every call.
TEST(Files, TempPathTakenByALinkOrAnOpenFolderGivesAFreshPrivateFolder) {
  for (const bool Link : {true, false}) {
    SCOPED_TRACE(Link ? "link" : "folder open to others");
    TTempFolder Base;
    testsupport::TTmpDirScope Tmp(Base.Path());
    const auto Usual = Base.Path() / ("updater-" + std::to_string(geteuid()));
    // The link leads to a real folder of the same user, so a check that merely followed it would
    // find nothing amiss with the owner.
    if (Link) {
      std::filesystem::create_symlink(Base.Path(), Usual);
    } else {
      std::filesystem::create_directory(Usual);
      // create_directory is subject to the umask, so the open mode has to be set separately.
      chmod(Usual.c_str(), 0777);
    }
    const std::string Path = sys::Utf16ToUtf8(sys::TempFolderPath());
    // rfind from position 0 tests for a prefix: the fresh folder has the usual name, a "-" and
    // something more.
    EXPECT_EQ(Path.rfind(Usual.string() + "-", 0), 0u) << Path;
    EXPECT_EQ(Path.back(), '/');
    struct stat Info{};
    ASSERT_EQ(lstat(Path.c_str(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
    EXPECT_EQ(Info.st_uid, geteuid());
    EXPECT_EQ(Info.st_mode & 0777, 0700u);
    // A second call must find the same folder again instead of making another one.
    EXPECT_EQ(sys::Utf16ToUtf8(sys::TempFolderPath()), Path);
    // What took the usual name is still there in its own form: the link is a link, the folder a
    // folder.
    EXPECT_EQ(std::filesystem::is_symlink(Usual), Link);
  }
}

TEST(Files, TempPathIsEmptyWhenNoFolderCanBeMade) {
  TTempFolder Base;
  // The parent folder does not exist, and TempFolderPath is expected to give up with an empty path
  // and not to create it.
  testsupport::TTmpDirScope Tmp(Base.Path() / "missing");
  EXPECT_EQ(sys::TempFolderPath(), u"");
}

// Each kind of entry must be denied by the test for the other kind. The last path is the sibling
// name "filemissing", not something inside the file.
TEST(Files, ExistenceTests) {
  TTempFolder Folder;
  testsupport::WriteFileBytes(Folder.File("file"), "x");
  const std::u16string FilePath = sys::Utf8ToUtf16(Folder.File("file").string());
  EXPECT_TRUE(sys::DirectoryExists(Folder.Text()));
  EXPECT_FALSE(sys::DirectoryExists(FilePath));
  EXPECT_FALSE(sys::DirectoryExists(u""));
  EXPECT_TRUE(sys::FileExists(FilePath));
  EXPECT_FALSE(sys::FileExists(Folder.Text()));
  EXPECT_FALSE(sys::FileExists(FilePath + u"missing"));
}

// Whatever has the name is replaced by a new file of our own: never written through a link,
// never an inode that someone else may hold open, never waiting on a pipe.
TEST(Files, OutputFileIsAlwaysANewPrivateFile) {
  TTempFolder Folder;
  testsupport::WriteFileBytes(Folder.File("elsewhere"), "not ours to change");
  testsupport::WriteFileBytes(Folder.File("target"), "old content");
  // Opened before the replacement, this handle keeps the old inode alive, so its content can still
  // be compared afterwards.
  const sys::TFileHandle Holder = sys::OpenForReading(sys::Utf8ToUtf16(Folder.File("target").string()));
  std::filesystem::create_symlink(Folder.File("elsewhere"), Folder.File("link"));
  std::filesystem::create_symlink(Folder.File("nowhere"), Folder.File("dangling"));
  // Opening a pipe for writing blocks until a reader comes, so an implementation that opened the
  // existing entry would hang here.
  ASSERT_EQ(mkfifo(Folder.File("fifo").c_str(), 0666), 0);
  for (const char* Name : {"target", "link", "dangling", "fifo", "new"}) {
    SCOPED_TRACE(Name);
    {
      // The inner scope ends the file object before the result is examined.
      sys::TOutputFile File(sys::Utf8ToUtf16(Folder.File(Name).string()), sys::TOutputFile::ReplaceExisting);
      File.Write("new", 3);
      File.Close();
    }
    struct stat Info{};
    // lstat looks at the entry itself, so a link left under the name would fail the regular file
    // check and not pass through its target.
    ASSERT_EQ(lstat(Folder.File(Name).c_str(), &Info), 0);
    EXPECT_TRUE(S_ISREG(Info.st_mode));
    EXPECT_EQ(Info.st_mode & 0777, 0600u);
    EXPECT_EQ(testsupport::ReadFileBytes(Folder.File(Name)), "new");
  }
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("elsewhere")), "not ours to change");
  // Writing through the dangling link would have created its target.
  EXPECT_FALSE(std::filesystem::exists(Folder.File("nowhere")));
  // The old file kept its content for whoever held it open.
  char Old[16] = {};
  // "old content" is 11 bytes long; the zero-filled buffer of 16 leaves a terminator for the
  // string comparison.
  EXPECT_EQ(pread(sys::Fd(Holder), Old, sizeof Old, 0), 11);
  EXPECT_STREQ(Old, "old content");

  // A folder is not replaced even with ReplaceExisting, and a missing parent folder is not
  // created.
  std::filesystem::create_directory(Folder.File("folder"));
  EXPECT_THROW(sys::TOutputFile(sys::Utf8ToUtf16(Folder.File("folder").string()), sys::TOutputFile::ReplaceExisting),
               std::system_error);
  EXPECT_TRUE(std::filesystem::is_directory(Folder.File("folder")));
  EXPECT_THROW(sys::TOutputFile(Folder.Text() + u"missing/file", sys::TOutputFile::ReplaceExisting), std::system_error);
}

// Without leave to replace, a taken name is an error and what holds it stays.
TEST(Files, NewOutputFileNeverRemovesWhatHasTheName) {
  TTempFolder Folder;
  testsupport::WriteFileBytes(Folder.File("taken"), "someone's file");
  std::filesystem::create_symlink(Folder.File("nowhere"), Folder.File("dangling"));
  // The dangling link matters because a check that follows links would report its name as free.
  for (const char* Name : {"taken", "dangling"}) {
    EXPECT_THROW(sys::TOutputFile(sys::Utf8ToUtf16(Folder.File(Name).string()), sys::TOutputFile::CreateNew),
                 std::system_error)
        << Name;
  }
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("taken")), "someone's file");
  // is_symlink examines the link itself, whereas exists follows it to the target that must not
  // have appeared.
  EXPECT_TRUE(std::filesystem::is_symlink(Folder.File("dangling")));
  EXPECT_FALSE(std::filesystem::exists(Folder.File("nowhere")));
}

// Every run has a new private folder inside the private temporary folder; it goes when it
// is left empty, unless it was kept, and stays while it holds a file.
TEST(Files, RunFolderIsNewPrivateAndGoesWhenLeftEmpty) {
  TTempFolder Base;
  testsupport::TTmpDirScope Tmp(Base.Path());
  const std::string Temp = sys::Utf16ToUtf8(sys::TempFolderPath());
  std::string Kept, Holding;
  {
    // The three folders end differently: First is moved and then removed empty, Second is kept
    // although empty, and Third stays because it holds a file.
    sys::TRunFolder First = sys::TRunFolder::Make();
    sys::TRunFolder Second = sys::TRunFolder::Make();
    sys::TRunFolder Third = sys::TRunFolder::Make();
    ASSERT_TRUE(First && Second && Third);
    EXPECT_NE(First.Path(), Second.Path());
    for (const sys::TRunFolder* Run : {&First, &Second}) {
      const std::string Path = sys::Utf16ToUtf8(Run->Path());
      EXPECT_EQ(Path.rfind(Temp, 0), 0u) << Path;
      EXPECT_EQ(Path.back(), '/');
      // The next slash after the temporary folder's part must be the final one. With a Temp of 13
      // characters and a run folder named "ab", the path has 16 characters and the slash is found
      // at 15.
      EXPECT_EQ(Path.find('/', Temp.size()), Path.size() - 1) << "directly inside the temporary folder";
      struct stat Info{};
      ASSERT_EQ(lstat(Path.c_str(), &Info), 0);
      EXPECT_TRUE(S_ISDIR(Info.st_mode));
      EXPECT_EQ(Info.st_uid, geteuid());
      // The wider mask also rules out the setuid, setgid and sticky bits.
      EXPECT_EQ(Info.st_mode & 07777, 0700u);
    }
    // The path is noted before Keep, after which the object no longer stands for a folder and
    // tests false.
    Kept = sys::Utf16ToUtf8(Second.Path());
    Second.Keep();
    EXPECT_FALSE(Second);
    Holding = sys::Utf16ToUtf8(Third.Path());
    testsupport::WriteFileBytes(Holding + "setup.bin", "started installer");
    // Ownership passes to Moved, whose destructor removes the folder at the end of this scope;
    // First must then have nothing left to remove.
    const sys::TRunFolder Moved = std::move(First);
    EXPECT_FALSE(First);
  }
  EXPECT_TRUE(std::filesystem::is_directory(Kept));
  EXPECT_TRUE(std::filesystem::exists(Holding + "setup.bin"));
  // With the two folders that were meant to stay taken away by hand, anything still in Temp would
  // be the one that should have gone.
  std::filesystem::remove(Kept);
  std::filesystem::remove_all(Holding);
  EXPECT_TRUE(std::filesystem::is_empty(Temp)) << "an empty run folder stayed";

  // This scope nests inside Tmp and ends first, so the variable goes back step by step to its
  // original value.
  testsupport::TTmpDirScope Missing(Base.Path() / "missing");
  EXPECT_FALSE(sys::TRunFolder::Make());
}

// The result keeps its final slash, so a file name can be appended directly; a bare name has no
// folder part and gives an empty string.
TEST(Files, FolderOfAPath) {
  EXPECT_EQ(sys::FolderOf(u"/tmp/run-x/setup.bin"), u"/tmp/run-x/");
  EXPECT_EQ(sys::FolderOf(u"/setup.bin"), u"/");
  EXPECT_EQ(sys::FolderOf(u"setup.bin"), u"");
  EXPECT_EQ(sys::FolderOf(u"a\\b"), u"");  // a backslash is part of a POSIX name
}

// The link is refused although it leads to a regular file. Opening a pipe for reading would
// normally wait for a writer, and /dev/zero would supply bytes without end.
TEST(Files, OpenForReadingTakesOnlyRegularFilesAndNeverWaits) {
  TTempFolder Folder;
  testsupport::WriteFileBytes(Folder.File("file"), "x");
  std::filesystem::create_symlink(Folder.File("file"), Folder.File("link"));
  ASSERT_EQ(mkfifo(Folder.File("fifo").c_str(), 0600), 0);
  EXPECT_TRUE(sys::OpenForReading(sys::Utf8ToUtf16(Folder.File("file").string())));
  for (const char* Name : {"link", "fifo", "missing"})
    EXPECT_FALSE(sys::OpenForReading(sys::Utf8ToUtf16(Folder.File(Name).string()))) << Name;
  EXPECT_FALSE(sys::OpenForReading(Folder.Text()));
  EXPECT_FALSE(sys::OpenForReading(u"/dev/zero"));
}

TEST(Files, OutputFileKeepsLargeWritesInOrder) {
  TTempFolder Folder;
  std::string Expected;
  {
    sys::TOutputFile File(sys::Utf8ToUtf16(Folder.File("big").string()), sys::TOutputFile::CreateNew);
    for (int I = 0; I < 2000; ++I) {
      // Sizes run from 1 to 1025: I = 0 gives one "a", I = 1 gives 7919 % 1025 + 1 = 745 times
      // "b". As 7919 and 1025 share no factor, every size in the range occurs within 2000 rounds.
      // The changing letters make lost or swapped pieces visible.
      const std::string Piece(static_cast<std::size_t>(1 + (I * 7919) % 1025), static_cast<char>('a' + I % 26));
      File.Write(Piece.data(), Piece.size());
      Expected += Piece;
    }
    // One write far larger than the earlier pieces must land after everything written before it.
    const std::string Large(600000, 'Z');
    File.Write(Large.data(), Large.size());
    Expected += Large;
  }  // closed by the destructor
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("big")), Expected);
}

}  // namespace
