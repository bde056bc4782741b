// What another local user, or the machine, can do to a download and its start: each row a
// real second user (uid 65534) or a real file system fault, real files, the real engine
// against a real local server. Expected: the events, the result, what the name holds
// afterwards, and that nothing but the verified installer ever runs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"
#include "tests/engine/launch_fixture.h"
#include "tests/engine/local_faults.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

constexpr const char* NeedsRoot = "acting as a second user (uid 65534) needs root";

// A folder of the test's own that the other user may use as well: anyone may add, rename
// and remove names in it, as in a shared target folder.
class LocalUserTest : public LaunchTest {
 public:
  LocalUserTest() {
    fs::permissions(Folder.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(Shared());
    fs::permissions(Shared(), fs::perms::all);
    Engine.TargetFolder() = sys::Utf8ToUtf16(Shared().string() + "/");
    ServeInstaller(SignedInstaller, "ran");
  }

  fs::path Shared() const { return Folder.File("shared"); }
  fs::path Target() const { return Shared() / "setup.sh"; }

  struct TOutcome {
    bool Result = false;
    Events Tail;           // the events from OnGetClientFileName on, without it
    bool Waited = false;   // the check hung on a pipe until the guard freed it
    bool Started = false;  // the installer ran
  };

  // One check, guarded against a wait on a pipe at the target name.
  TOutcome Check() {
    fs::remove(StartLog());
    Log.Events.clear();
    TOutcome Outcome;
    TPipeGuard Guard(Target());
    Outcome.Result = Engine.CheckForAnUpdate();
    Outcome.Waited = Guard.Stop();
    const auto From = std::find(Log.Events.begin(), Log.Events.end(), "OnGetClientFileName");
    if (From != Log.Events.end()) Outcome.Tail.assign(From + 1, Log.Events.end());
    const bool Refused = std::find(Log.Events.begin(), Log.Events.end(), "OnCannotExecute") != Log.Events.end();
    if (Outcome.Result && Engine.Options().Contains(uoRunUpdate) && !Refused) {
      Outcome.Started = WaitForStart("[ran]") == "[ran]\n";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      Outcome.Started = fs::exists(StartLog());
    }
    return Outcome;
  }
};

struct stat LinkStatus(const fs::path& Path) {
  struct stat Info {};
  if (lstat(Path.c_str(), &Info) != 0) Info.st_mode = 0;
  return Info;
}

// Whatever has the target name before the download (in a folder others can write) is never
// written through, never reused and never waited on: the download is a new file of ours.
TEST_F(LocalUserTest, WhatHoldsTheTargetNameIsReplacedNeverWrittenThrough) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << NeedsRoot;
  testsupport::WriteFileBytes(Folder.File("precious"), "the user's own file");
  const Events Replacing{"OnClientFileExists", "OnBeforeDownload", "progress", "OnAfterDownload"};
  const struct {
    const char* Name;
    std::string Prepare;  // run by the other user in the shared folder
    bool Overwrite;
    bool Replaced;  // else what had the name stays as it was
    Events Tail;
  } Cases[] = {
      {"another user's file, held open", "printf attacker > setup.sh && chmod 666 setup.sh", true, true, Replacing},
      {"a link to the user's file", "ln -s ../precious setup.sh", true, true, Replacing},
      {"a dangling link", "ln -s ../planted setup.sh", true, true, {"OnBeforeDownload", "progress", "OnAfterDownload"}},
      {"a pipe", "mkfifo -m 666 setup.sh", true, true, Replacing},
      {"a pipe, overwriting refused", "mkfifo -m 666 setup.sh", false, false, {"OnClientFileExists", "OnDownloadError"}},
      {"a folder", "mkdir setup.sh", true, false, {"OnBeforeDownload", "OnCannotStore", "OnAfterDownload"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(Target());
    ASSERT_TRUE(RunAsOtherUser("cd '" + Shared().string() + "' && " + Case.Prepare));
    const struct stat Before = LinkStatus(Target());
    const sys::TFileHandle Held(open(Target().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    Engine.Options() = {uoRunUpdate, uoTerminate};
    if (Case.Overwrite) Engine.Options().Include(uoOverwrite);

    const TOutcome Outcome = Check();
    EXPECT_FALSE(Outcome.Waited);
    EXPECT_EQ(Outcome.Tail, Case.Tail);
    EXPECT_EQ(Outcome.Result, Case.Replaced);
    EXPECT_EQ(Outcome.Started, Case.Replaced);
    const struct stat After = LinkStatus(Target());
    if (Case.Replaced) {
      EXPECT_TRUE(S_ISREG(After.st_mode));
      EXPECT_EQ(After.st_uid, geteuid());
      EXPECT_EQ(After.st_mode & 07777, 0600u);
      EXPECT_EQ(testsupport::ReadFileBytes(Target()), SignedInstaller);
    } else {
      EXPECT_EQ(After.st_mode, Before.st_mode);
      EXPECT_EQ(After.st_ino, Before.st_ino);
    }
    if (Held && S_ISREG(Before.st_mode)) {
      char Old[16] = {};
      EXPECT_EQ(pread(sys::Fd(Held), Old, sizeof Old, 0), 8);
      EXPECT_STREQ(Old, "attacker");  // what the other user holds never saw our bytes
    }
  }
  EXPECT_EQ(testsupport::ReadFileBytes(Folder.File("precious")), "the user's own file");
  EXPECT_FALSE(fs::exists(Folder.File("planted")));
}

// Between the download and the start the name is given to something else: only a regular
// file of the user's that nobody else can write is tested and started.
TEST_F(LocalUserTest, ANameSwappedBeforeTheStartIsNeverStarted) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << NeedsRoot;
  fs::create_directory(Folder.File("public"));
  testsupport::WriteFileBytes(Folder.File("public/signed.sh"), SignedInstaller);
  const struct {
    const char* Name;
    std::string Swap;  // run in the shared folder
    bool ByOtherUser;
  } Cases[] = {
      {"another user's copy of the signed installer", "cp ../public/signed.sh new && mv -f new setup.sh", true},
      {"the user's file made writable for its group", "chmod g+w setup.sh", false},
      {"a pipe", "rm -f setup.sh && mkfifo -m 666 setup.sh", true},
      {"a link to the user's copy of the signed installer",
       "cp ../public/signed.sh ../own.sh && chmod 600 ../own.sh && ln -sf ../own.sh setup.sh", false},
      {"nothing", "rm -f setup.sh", true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    fs::remove_all(Target());
    const std::string Command = "cd '" + Shared().string() + "' && " + Case.Swap;
    Engine.OnAfterDownload() = [&](ui::TObject*, const std::u16string&) {
      EXPECT_TRUE(Case.ByOtherUser ? RunAsOtherUser(Command) : std::system(Command.c_str()) == 0);
    };
    const TOutcome Outcome = Check();
    EXPECT_FALSE(Outcome.Waited);
    EXPECT_TRUE(Outcome.Result);
    EXPECT_EQ(Outcome.Tail.back(), "OnCannotExecute");
    EXPECT_FALSE(Outcome.Started);
    EXPECT_TRUE(Application.Terminated());
  }
}

// A writer that keeps changing the file's first bytes, and (as another user) swaps the name
// for a validly signed file of its own, while the engine downloads, tests and starts it.
// Whenever its evil head is started, it leaves a mark.
TEST_F(LocalUserTest, ARacingWriterNeverGetsItsBytesStarted) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << NeedsRoot;
  const fs::path Mark = Folder.File("evil-ran");
  const std::string Head = "#!/bin/sh\n";
  const std::string Line = ": " + std::string(150, 'x') + "\n";
  std::string EvilLine = "touch '" + Mark.string() + "'; exit 0 #";
  EvilLine += std::string(Line.size() - 1 - EvilLine.size(), 'x') + "\n";
  // Megabytes after the script's last line make the test take a while.
  const std::string Installer = Signed(InstallerScript(Head + Line) + std::string(16 << 20, '#'));
  fs::create_directory(Folder.File("public"));
  testsupport::WriteFileBytes(Folder.File("public/signed.sh"), Installer);
  ServeInstaller(Installer, "ran");

  const struct {
    const char* Name;
    std::vector<std::string> Prefix;
    const char* Mode;
  } Racers[] = {
      {"another user", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, "swap"},
      {"a process of the user", {}, "rewrite"},
  };
  for (const auto& Racer : Racers) {
    SCOPED_TRACE(Racer.Name);
    std::vector<std::string> Arguments = Racer.Prefix;
    for (const std::string& Argument : {std::string(RACER_PATH), Target().string(),
                                        Folder.File("public/signed.sh").string(), Head + EvilLine,
                                        std::string(Racer.Mode)})
      Arguments.push_back(Argument);
    const TBackgroundProgram Writer(Arguments);
    ASSERT_TRUE(Writer.Running());
    // A round may also end without a start: the name taken again between the removal and
    // the creation breaks the download, a name swapped in is refused.
    for (int Round = 0; Round < 25; ++Round) {
      Check();
      ASSERT_FALSE(fs::exists(Mark)) << "the writer's bytes ran in round " << Round;
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(Mark));
}

// Another user made the private temporary folder's name first: the files go to a fresh
// private folder of the user's own, the same for every check, each check in a new folder
// of its own inside it, and nothing reaches the other user's entry.
TEST_F(LocalUserTest, ATemporaryFolderTakenByAnotherUserIsNeverUsed) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << NeedsRoot;
  const std::string Usual = "updater-" + std::to_string(geteuid());
  const struct {
    const char* Name;
    std::string Take;  // run by the other user in the temporary folder
  } Cases[] = {
      {"a folder only it can use", "mkdir -m 700 " + Usual},
      {"a folder open to all", "mkdir -m 777 " + Usual},
      {"a link to a folder of its own", "mkdir -m 777 elsewhere && ln -s elsewhere " + Usual},
      {"a file", "touch " + Usual},
  };
  Engine.TargetFolder() = u"";
  Engine.Options() = {uoTerminate, uoOverwrite};
  ServeUpdate("update file bytes");
  int Index = 0;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A /tmp of its own for each case, shared and sticky like the real one.
    const fs::path Base = Folder.File("tmp" + std::to_string(Index++));
    fs::create_directory(Base);
    fs::permissions(Base, fs::perms::all | fs::perms::sticky_bit);
    const testsupport::TTmpDirScope Tmp(Base);
    ASSERT_TRUE(RunAsOtherUser("cd '" + Base.string() + "' && " + Case.Take));
    const struct stat Taken = LinkStatus(Base / Usual);

    std::vector<std::u16string> Paths;
    Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) { Paths.push_back(FileName); };
    EXPECT_TRUE(Check().Result);
    EXPECT_TRUE(Check().Result);
    ASSERT_EQ(Paths.size(), 2u);
    const fs::path First = sys::Utf16ToUtf8(Paths[0]), Second = sys::Utf16ToUtf8(Paths[1]);
    EXPECT_NE(First.parent_path(), Second.parent_path());
    EXPECT_EQ(First.parent_path().parent_path(), Second.parent_path().parent_path());
    const fs::path Fresh = First.parent_path().parent_path();
    EXPECT_EQ(Fresh.string().rfind((Base / Usual).string() + "-", 0), 0u) << First;
    for (const fs::path& Folder : {Fresh, First.parent_path(), Second.parent_path()}) {
      const struct stat Info = LinkStatus(Folder);
      EXPECT_TRUE(S_ISDIR(Info.st_mode)) << Folder;
      EXPECT_EQ(Info.st_uid, geteuid()) << Folder;
      EXPECT_EQ(Info.st_mode & 07777, 0700u) << Folder;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(First), "update file bytes");
    const struct stat After = LinkStatus(Base / Usual);
    EXPECT_EQ(After.st_ino, Taken.st_ino);
    EXPECT_EQ(After.st_uid, OtherUser);
    EXPECT_FALSE(fs::exists(Base / Usual / "setup.sh"));
  }
}

// The run's folder is new and private: another user, sharing the temporary folder, can
// neither read it nor put a file into it (a library the installer would load) while the
// download runs, and the installer works in it with nothing beside it.
TEST_F(LocalUserTest, AnotherUserCannotPlantAFileBesideTheInstaller) {
  if (!CanActAsOtherUser()) GTEST_SKIP() << NeedsRoot;
  const fs::path Base = Folder.File("tmp");
  fs::create_directory(Base);
  fs::permissions(Base, fs::perms::all | fs::perms::sticky_bit);
  const testsupport::TTmpDirScope Tmp(Base);
  Engine.TargetFolder() = u"";
  fs::path Own;
  bool Reached = true;
  Engine.OnBeforeDownload() = [&](ui::TObject*, const std::u16string& FileName) {
    Own = fs::path(FileName).parent_path();
    Reached = RunAsOtherUser("printf x > '" + (Own / "version.dll").string() + "'") ||
              RunAsOtherUser("ls '" + Own.string() + "' >/dev/null");
  };
  const TOutcome Outcome = Check();
  EXPECT_TRUE(Outcome.Started);
  EXPECT_FALSE(Reached);
  EXPECT_EQ(StartFolder(), Own.string() + "\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(Own), {}), 1) << "only the installer is there";
}

// Without any private folder there is no place for the file: the host hears of it.
TEST_F(LocalUserTest, NoPrivateTemporaryFolderIsADownloadError) {
  const testsupport::TTmpDirScope Tmp(Folder.File("missing"));
  Engine.TargetFolder() = u"";
  const TOutcome Outcome = Check();
  EXPECT_FALSE(Outcome.Result);
  EXPECT_EQ(Outcome.Tail, Events{"OnDownloadError"});
}

// A full disk and folders that cannot be written, on a small tmpfs that only this test sees.
TEST_F(LocalUserTest, DiskFaultsEndTheCheckWithoutStartingAnything) {
  const fs::path Mount = Folder.File("mnt");
  fs::create_directory(Mount);
  ServeUpdate(std::string(1 << 20, 'u'));
  const struct {
    const char* Name;
    bool ReadOnly;
    bool AsTemporaryFolder;  // else as TargetFolder
    Events Tail;
  } Cases[] = {
      // An I/O error inside the transfer fires OnCannotStore, no OnDownloadError; what was
      // written goes.
      {"full disk", false, false, {"OnBeforeDownload", "progress", "OnCannotStore", "OnAfterDownload"}},
      {"read-only folder", true, false, {"OnBeforeDownload", "OnCannotStore", "OnAfterDownload"}},
      {"read-only temporary folder", true, true, {"OnDownloadError"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TPrivateMount Disk(Mount, "size=64k,mode=0700", Case.ReadOnly);
    if (!Disk.Error().empty()) GTEST_SKIP() << Disk.Error();
    const testsupport::TTmpDirScope Tmp(Case.AsTemporaryFolder ? Mount : Folder.Path());
    Engine.TargetFolder() = Case.AsTemporaryFolder ? u"" : sys::Utf8ToUtf16(Mount.string() + "/");
    const TOutcome Outcome = Check();
    EXPECT_FALSE(Outcome.Result);
    EXPECT_EQ(Outcome.Tail, Case.Tail);
    EXPECT_FALSE(Outcome.Started);
    EXPECT_FALSE(fs::exists(Mount / "setup.sh"));
  }
}

}  // namespace
}  // namespace enginetest
