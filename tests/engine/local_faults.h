#pragma once
// What another local user, or the machine, does to a download: a second user's commands, a
// racing writer, a small or read-only file system seen by this thread alone, and a guard
// that frees a call blocked on a pipe.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace enginetest {

// The unprivileged user that plays the other user; acting as it needs root.
constexpr uid_t OtherUser = 65534;
bool CanActAsOtherUser();
// Runs Command (sh -c) as the other user; true when it succeeded.
bool RunAsOtherUser(const std::string& Command);

// A program run in the background until this goes (then killed and reaped).
class TBackgroundProgram {
 public:
  explicit TBackgroundProgram(const std::vector<std::string>& Arguments);
  ~TBackgroundProgram();
  TBackgroundProgram(const TBackgroundProgram&) = delete;
  TBackgroundProgram& operator=(const TBackgroundProgram&) = delete;
  bool Running() const { return FPid > 0; }

 private:
  pid_t FPid = -1;
};

// A tmpfs mounted at Folder with Options ("size=64k", "ro,..."), in a mount namespace of
// the calling thread alone: nothing else on the machine sees it, and it is gone once the
// thread returns to its namespace when this goes. Error() is the reason it could not be
// made (no privilege for namespaces here), empty when it stands.
class TPrivateMount {
 public:
  TPrivateMount(const std::filesystem::path& Folder, const std::string& Options, bool ReadOnly);
  ~TPrivateMount();
  TPrivateMount(const TPrivateMount&) = delete;
  TPrivateMount& operator=(const TPrivateMount&) = delete;
  const std::string& Error() const { return FError; }

 private:
  int FOriginal = -1;
  bool FEntered = false;
  std::string FError;
};

// Should anything still wait on the pipe at Path after a few seconds, opens it at both ends
// so that the wait ends and the test can report it instead of hanging.
class TPipeGuard {
 public:
  explicit TPipeGuard(std::filesystem::path Path);
  ~TPipeGuard();
  TPipeGuard(const TPipeGuard&) = delete;
  TPipeGuard& operator=(const TPipeGuard&) = delete;
  // Ends the guard; true when it had to free a waiting call.
  bool Stop();

 private:
  std::mutex FLock;
  std::condition_variable FStopped;
  bool FStop = false;
  bool FFreed = false;
  int FHeld = -1;
  std::thread FThread;
};

}  // namespace enginetest
