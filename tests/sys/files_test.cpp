#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TTempFolder;

class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& Value) {
    const char* Old = std::getenv("TMPDIR");
    FHad = Old != nullptr;
    if (FHad) FOld = Old;
    setenv("TMPDIR", Value.c_str(), 1);
  }
  ~ScopedTmpDir() { FHad ? setenv("TMPDIR", FOld.c_str(), 1) : unsetenv("TMPDIR"); }

 private:
  bool FHad = false;
  std::string FOld;
};

TEST(Files, TempPathIsAPrivateFolderEndingInASeparator) {
  TTempFolder Base;
  ScopedTmpDir Tmp(Base.Path().string());
  const std::string Path = sys::Utf16ToUtf8(sys::GetTempPath());
  EXPECT_EQ(Path, Base.Path().string() + "/updater-" + std::to_string(geteuid()) + "/");
  struct stat Info{};
  ASSERT_EQ(lstat(Path.c_str(), &Info), 0);
  EXPECT_TRUE(S_ISDIR(Info.st_mode));
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
}

TEST(Files, TempPathRefusesAFolderOthersCouldUse) {
  TTempFolder Base;
  ScopedTmpDir Tmp(Base.Path().string());
  const auto Folder = Base.Path() / ("updater-" + std::to_string(geteuid()));
  std::filesystem::create_symlink(Base.Path(), Folder);
  EXPECT_EQ(sys::GetTempPath(), u"");
  std::filesystem::remove(Folder);
  std::filesystem::create_directory(Folder);
  chmod(Folder.c_str(), 0777);
  EXPECT_EQ(sys::GetTempPath(), u"");
}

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

TEST(Files, OutputFileReplacesContentAndNeverFollowsALink) {
  TTempFolder Folder;
  testsupport::WriteFileBytes(Folder.File("target"), "old content");
  {
    sys::TOutputFile File(sys::Utf8ToUtf16(Folder.File("target").string()));
    File.Write("new", 3);
    File.Close();
  }
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("target")), "new");

  std::filesystem::create_symlink(Folder.File("target"), Folder.File("link"));
  EXPECT_THROW(sys::TOutputFile(sys::Utf8ToUtf16(Folder.File("link").string())), std::system_error);
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("target")), "new");
  EXPECT_THROW(sys::TOutputFile(Folder.Text() + u"missing/file"), std::system_error);
}

TEST(Files, OutputFileKeepsLargeWritesInOrder) {
  TTempFolder Folder;
  std::string Expected;
  {
    sys::TOutputFile File(sys::Utf8ToUtf16(Folder.File("big").string()));
    for (int I = 0; I < 2000; ++I) {
      const std::string Piece(static_cast<std::size_t>(1 + (I * 7919) % 1025), static_cast<char>('a' + I % 26));
      File.Write(Piece.data(), Piece.size());
      Expected += Piece;
    }
    const std::string Large(600000, 'Z');
    File.Write(Large.data(), Large.size());
    Expected += Large;
  }  // closed by the destructor
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("big")), Expected);
}

}  // namespace
