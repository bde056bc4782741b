// Files that are not executables go to the desktop's default handler. Each test builds the
// desktop's data (handlers and their types) in a temporary folder and opens the file in a
// child process, so the desktop library starts there with exactly that data.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/shell/shell.h"
#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "tests/shell/child_output.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

std::u16string Text(const fs::path& Path) { return sys::Utf8ToUtf16(Path.string()); }

// Points every desktop data and configuration folder at DataHome (which may hold
// applications/) and an empty folder, so nothing installed on this machine takes part.
void UseOnlyDesktopData(const fs::path& DataHome, const fs::path& Empty) {
  setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
  setenv("XDG_DATA_DIRS", Empty.c_str(), 1);
  setenv("XDG_CONFIG_HOME", Empty.c_str(), 1);
  setenv("XDG_CONFIG_DIRS", Empty.c_str(), 1);
}

// Exit code of Call run in a child of this process; -1 when the child did not exit.
int ResultInChildProcess(const std::function<std::intptr_t()>& Call) {
  const pid_t Child = fork();
  if (Child == 0) _exit(static_cast<int>(Call()));
  int Status = 0;
  if (Child < 0 || waitpid(Child, &Status, 0) != Child) return -1;
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

TEST(DefaultHandler, OpensADocumentWithTheHandlerOfItsTypeInItsOwnSession) {
  testsupport::TTempFolder Folder;
  const fs::path Applications = Folder.File("data") / "applications";
  const fs::path StartFolder = Folder.File("start here");
  fs::create_directories(Applications);
  fs::create_directory(Folder.File("empty"));
  fs::create_directory(StartFolder);
  const fs::path Handler = Folder.File("handler");
  const fs::path Report = Folder.File("handled");
  shelltest::WriteScript(Handler,
                         "{ printf '%s\\n' \"$@\"; pwd; cat /proc/$$/stat; } > '" + Report.string() + ".tmp' && mv '" +
                             Report.string() + ".tmp' '" + Report.string() + "'",
                         fs::perms::owner_all);
  WriteFileBytes(Applications / "updater-test-viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + Handler.string() +
                     " %f\nMimeType=text/plain;\n");
  WriteFileBytes(Applications / "mimeinfo.cache", "[MIME Cache]\ntext/plain=updater-test-viewer.desktop;\n");
  const fs::path Document = Folder.File("notes.txt");
  WriteFileBytes(Document, "Release notes, plain text.\n");

  const int Result = ResultInChildProcess([&] {
    UseOnlyDesktopData(Folder.File("data"), Folder.File("empty"));
    return shell::StartFile(0, u"open", Text(Document), u"--ignored", Text(StartFolder), shell::ShowNormal);
  });
  ASSERT_GT(Result, 32);
  ASSERT_TRUE(shelltest::WaitForFile(Report));
  std::istringstream Lines(ReadFileBytes(Report));
  std::string Argument, WorkingFolder, Stat;
  std::getline(Lines, Argument);
  std::getline(Lines, WorkingFolder);
  std::getline(Lines, Stat);
  EXPECT_EQ(Argument, Document.string());
  EXPECT_EQ(WorkingFolder, StartFolder.string());
  EXPECT_NE(shelltest::ParseProcessStat(Stat).Session, getsid(0));
}

TEST(DefaultHandler, ReportsNoAssociationWhenNoHandlerTakesTheType) {
  testsupport::TTempFolder Folder;
  fs::create_directory(Folder.File("empty"));
  const fs::path Document = Folder.File("data.bin");
  WriteFileBytes(Document, std::string("\x00\x01\x02\xfe\xff binary", 13));

  const int Result = ResultInChildProcess([&] {
    UseOnlyDesktopData(Folder.File("empty"), Folder.File("empty"));
    return shell::StartFile(0, u"open", Text(Document), u"", u"", shell::ShowNormal);
  });
  EXPECT_EQ(Result, shell::ErrNoAssociation);
}

TEST(DefaultHandler, RefusesADocumentWhosePathNoLongerNamesTheVerifiedFile) {
  testsupport::TTempFolder Folder;
  const fs::path Document = Folder.File("notes.txt");
  WriteFileBytes(Document, "verified\n");
  shell::TFileToStart Verified(Text(Document));
  ASSERT_TRUE(Verified);
  WriteFileBytes(Folder.File("swap"), "swapped\n");
  fs::rename(Folder.File("swap"), Document);

  EXPECT_EQ(shell::StartFile(0, u"open", Text(Document), u"", u"", shell::ShowNormal, &Verified),
            shell::ErrAccessDenied);
}

}  // namespace
