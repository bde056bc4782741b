#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>

namespace testsupport {

class TTempFolder {
 public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // Path of a file inside, and its UTF-16 form for the engine.
  std::filesystem::path File(const std::string& Name) const { return FPath / Name; }
  std::u16string Text() const;  // the folder with a trailing "/"

 private:
  std::filesystem::path FPath;
};

// Points TMPDIR (TMP on Windows) at Folder while it lives, so that what a test starts keeps its temporary
// files in the test's own folder.
class TTmpDirScope {
 public:
  explicit TTmpDirScope(const std::filesystem::path& Folder);
  ~TTmpDirScope();
  TTmpDirScope(const TTmpDirScope&) = delete;
  TTmpDirScope& operator=(const TTmpDirScope&) = delete;

 private:
  bool FHad = false;
  std::string FOld;
};

std::string ReadFileBytes(const std::filesystem::path& Path);
void WriteFileBytes(const std::filesystem::path& Path, const std::string& Bytes);

}  // namespace testsupport
