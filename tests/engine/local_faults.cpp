/*
 * Provides the faults that the download tests inflict: commands run as another user, a background
 * process, a private tmpfs and a guard for blocked pipes. The last three tie their effect to an
 * object's lifetime, so the destructor kills the process, leaves the mount namespace or joins the
 * thread even when a test returns early.
 */
#include "tests/engine/local_faults.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace enginetest {

namespace {

const std::string AsOtherUser = "setpriv --reuid=" + std::to_string(OtherUser) + " --regid=" +
                                std::to_string(OtherUser) + " --clear-groups ";

// Closes the quote, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& Text) {
  std::string Result = "'";
  for (const char C : Text) Result += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Result + "'";
}

}  // namespace

bool CanActAsOtherUser() { return geteuid() == 0; }

bool RunAsOtherUser(const std::string& Command) {
  // The shell started by system removes only the outer quoting; redirections inside Command are
  // done by the inner sh, with the other user's rights.
  return std::system((AsOtherUser + "sh -c " + Quoted(Command)).c_str()) == 0;
}

TBackgroundProgram::TBackgroundProgram(const std::vector<std::string>& Arguments) {
  std::vector<char*> Argv;
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);
  pid_t Pid = -1;
  if (posix_spawnp(&Pid, Argv[0], nullptr, nullptr, Argv.data(), environ) == 0) FPid = Pid;
}

TBackgroundProgram::~TBackgroundProgram() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  while (waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

TPrivateMount::TPrivateMount(const std::filesystem::path& Folder, const std::string& Options, bool ReadOnly) {
  FOriginal = open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
  if (FOriginal < 0 || unshare(CLONE_NEWNS) != 0) {
    FError = std::string("no mount namespace: ") + std::strerror(errno);
    return;
  }
  // Set before the mounts, so that the destructor returns to the old namespace even when one of
  // them fails.
  FEntered = true;
  // Private first, so that the mount never reaches the namespace everyone else uses.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", Folder.c_str(), "tmpfs", ReadOnly ? MS_RDONLY : 0, Options.c_str()) != 0) {
    FError = std::string("cannot mount tmpfs: ") + std::strerror(errno);
  }
}

TPrivateMount::~TPrivateMount() {
  // setns moves only the calling thread, so the object must be destroyed on the thread that made
  // it.
  if (FEntered && setns(FOriginal, CLONE_NEWNS) != 0) std::abort();  // never go on in the wrong namespace
  if (FOriginal >= 0) close(FOriginal);
}

TPipeGuard::TPipeGuard(std::filesystem::path Path)
    : FThread([this, Path = std::move(Path)] {
        std::unique_lock<std::mutex> Lock(FLock);
        if (FStopped.wait_for(Lock, std::chrono::seconds(5), [this] { return FStop; })) return;
        struct stat Info {};
        if (lstat(Path.c_str(), &Info) != 0 || !S_ISFIFO(Info.st_mode)) return;
        // Read and write ends at once: whoever waits for the other end gets it.
        FHeld = open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        FFreed = FHeld >= 0;
      }) {}

TPipeGuard::~TPipeGuard() { Stop(); }

bool TPipeGuard::Stop() {
  {
    const std::lock_guard<std::mutex> Lock(FLock);
    FStop = true;
  }
  FStopped.notify_all();
  // Joining first makes FHeld and FFreed readable without the lock; a second Stop, from the
  // destructor, finds nothing left to join or close.
  if (FThread.joinable()) FThread.join();
  if (FHeld >= 0) close(FHeld);
  FHeld = -1;
  return FFreed;
}

}  // namespace enginetest
