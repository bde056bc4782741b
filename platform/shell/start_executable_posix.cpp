#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/shell/launch_posix.h"
#include "platform/sys/files_posix.h"

namespace shell {

namespace {

// Between fork and exec our process may have had other threads whose locks are now held
// forever, so the child uses only async-signal-safe calls and touches no heap.

[[noreturn]] void ReportAndExit(int Pipe, int Error) {
  while (write(Pipe, &Error, sizeof Error) < 0 && errno == EINTR) {
  }
  _exit(127);
}

// The program starts with the default signal state, not with what this process ignores
// or blocks (a GUI host commonly ignores SIGPIPE).
void ResetSignals() {
  sigset_t Empty;
  sigemptyset(&Empty);
  sigprocmask(SIG_SETMASK, &Empty, nullptr);
  for (int Signal = 1; Signal < NSIG; ++Signal) signal(Signal, SIG_DFL);
}

[[noreturn]] void ExecProgram(int Fd, bool IsScript, char* const* Argv, int DirectoryFd, int Pipe) {
  ResetSignals();
  if (setsid() < 0) ReportAndExit(Pipe, errno);
  if (DirectoryFd >= 0 && fchdir(DirectoryFd) != 0) ReportAndExit(Pipe, errno);
  // None of our descriptors (sockets, the download) reaches the program; a kernel without
  // close_range only means the ones we opened without close-on-exec stay open.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  // The kernel hands a script to its interpreter as /dev/fd/N, so N must survive the exec.
  if (IsScript && fcntl(Fd, F_SETFD, 0) != 0) ReportAndExit(Pipe, errno);
  fexecve(Fd, Argv, environ);
  ReportAndExit(Pipe, errno);
}

int ReadReportedError(int Pipe) {
  int Error = 0;
  ssize_t Count;
  do {
    Count = read(Pipe, &Error, sizeof Error);
  } while (Count < 0 && errno == EINTR);
  return Count == static_cast<ssize_t>(sizeof Error) ? Error : 0;
}

}  // namespace

int StartExecutable(int Fd, bool IsScript, const std::vector<std::string>& Arguments, int DirectoryFd) {
  std::vector<char*> Argv;
  Argv.reserve(Arguments.size() + 1);
  for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
  Argv.push_back(nullptr);

  // Carries the errno of a failed start; closed unread by a successful exec.
  int Ends[2];
  if (pipe2(Ends, O_CLOEXEC) != 0) return errno;
  sys::TFileHandle ReadEnd(Ends[0]);
  sys::TFileHandle WriteEnd(Ends[1]);

  const pid_t Intermediate = fork();
  if (Intermediate < 0) return errno;
  if (Intermediate == 0) {
    // The program is the intermediate's child: once the intermediate ends, init adopts
    // and reaps it. _Fork, unlike fork, runs no handlers that might take locks.
    const pid_t Program = _Fork();
    if (Program < 0) ReportAndExit(sys::Fd(WriteEnd), errno);
    if (Program > 0) _exit(0);
    ExecProgram(Fd, IsScript, Argv.data(), DirectoryFd, sys::Fd(WriteEnd));
  }
  WriteEnd.Close();
  const int Error = ReadReportedError(sys::Fd(ReadEnd));
  int Status = 0;
  pid_t Waited;
  do {
    Waited = waitpid(Intermediate, &Status, 0);
  } while (Waited < 0 && errno == EINTR);
  // An intermediate that died before it could report anything started nothing.
  if (Error == 0 && Waited == Intermediate && !(WIFEXITED(Status) && WEXITSTATUS(Status) == 0)) return ECHILD;
  return Error;
}

}  // namespace shell
