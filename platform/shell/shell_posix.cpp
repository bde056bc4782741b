#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>
#include <string>

#include "platform/shell/command_line.h"
#include "platform/shell/launch_posix.h"
#include "platform/shell/shell.h"
#include "platform/sys/files.h"
#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"

namespace shell {

namespace {

// Enough of the file's start to tell an executable and to guess the type of anything else.
constexpr std::size_t HeadSize = 4096;

// The Windows call takes C strings: a text ends at its first zero character.
std::u16string_view AsCString(std::u16string_view Text) { return Text.substr(0, Text.find(u'\0')); }

std::intptr_t ResultOfErrno(int Error) {
  switch (Error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return SE_ERR_FNF;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
      return SE_ERR_OOM;
    case ENOEXEC:
    case EINVAL:
    case ELIBBAD:
      return ERROR_BAD_FORMAT;
    default:  // EACCES, EPERM, ELOOP (a link), ETXTBSY (still being written) ...
      return SE_ERR_ACCESSDENIED;
  }
}

// Never through a link, and never waiting for a writer should the path name a pipe.
sys::TFileHandle OpenFile(const std::string& Path) {
  return sys::TFileHandle(open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Reads the file's first bytes at offset 0, whatever position the descriptor has.
bool ReadHead(int Fd, std::string& Head) {
  Head.resize(HeadSize);
  std::size_t Done = 0;
  while (Done < HeadSize) {
    const ssize_t Count = pread(Fd, Head.data() + Done, HeadSize - Done, static_cast<off_t>(Done));
    if (Count < 0 && errno == EINTR) continue;
    if (Count < 0) return false;
    if (Count == 0) break;
    Done += static_cast<std::size_t>(Count);
  }
  Head.resize(Done);
  return true;
}

// The first Length bytes of the file at Fd in a memory file that nothing can change any
// more; invalid (errno set) on failure.
sys::TFileHandle SealedCopy(int Fd, std::uint64_t Length) {
  sys::TFileHandle Copy = sys::NewSealableMemoryFile("verified-update");
  if (!Copy) return Copy;
  std::vector<char> Buffer(256 * 1024);
  for (std::uint64_t Done = 0; Done < Length;) {
    const std::size_t Want = static_cast<std::size_t>(std::min<std::uint64_t>(Buffer.size(), Length - Done));
    const ssize_t Count = pread(Fd, Buffer.data(), Want, static_cast<off_t>(Done));
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) {
      if (Count == 0) errno = EIO;  // shorter than what was verified
      return sys::TFileHandle();
    }
    if (!sys::WriteAll(Copy.Get(), Buffer.data(), static_cast<std::size_t>(Count))) return sys::TFileHandle();
    Done += static_cast<std::uint64_t>(Count);
  }
  if (!sys::SealContent(Copy.Get())) return sys::TFileHandle();
  return Copy;
}

bool IsElfImage(std::string_view Head) { return Head.starts_with("\x7f" "ELF"); }
bool IsScript(std::string_view Head) { return Head.starts_with("#!"); }

std::intptr_t StartVerifiedExecutable(int Fd, const struct stat& Info, bool Script, const std::string& Path,
                                      std::u16string_view Parameters, int DirectoryFd) {
  // The owner may run it; nobody else gains anything.
  if ((Info.st_mode & S_IXUSR) == 0 && fchmod(Fd, (Info.st_mode & 07777) | S_IXUSR) != 0) {
    return ResultOfErrno(errno);
  }
  std::vector<std::string> Arguments{Path};
  for (const std::u16string& Word : SplitCommandLine(Parameters)) Arguments.push_back(sys::Utf16ToUtf8(Word));
  const int Error = StartExecutable(Fd, Script, Arguments, DirectoryFd);
  return Error == 0 ? StartedResult : ResultOfErrno(Error);
}

}  // namespace

std::intptr_t ShellExecute(std::uintptr_t /*OwnerWindow*/, std::u16string_view Operation, std::u16string_view File,
                           std::u16string_view Parameters, std::u16string_view Directory, int /*ShowCmd*/,
                           int VerifiedFd, std::uint64_t VerifiedLength) {
  // Processes here have no owner window and no show state to take.
  Operation = AsCString(Operation);
  File = AsCString(File);
  Parameters = AsCString(Parameters);
  Directory = AsCString(Directory);
  if (!Operation.empty() && !sys::SameTextIgnoreCase(Operation, u"open")) return SE_ERR_NOASSOC;
  if (File.empty()) return SE_ERR_FNF;
  const std::string Path = sys::Utf16ToUtf8(File);

  sys::TFileHandle OwnFile;
  int Fd = VerifiedFd;
  if (Fd < 0) {
    OwnFile = OpenFile(Path);
    if (!OwnFile) return ResultOfErrno(errno);
    Fd = OwnFile.Get();
  }
  struct stat Info {};
  if (fstat(Fd, &Info) != 0) return ResultOfErrno(errno);
  if (!S_ISREG(Info.st_mode)) return SE_ERR_ACCESSDENIED;

  sys::TFileHandle Folder;
  if (!Directory.empty()) {
    Folder = sys::TFileHandle(open(sys::Utf16ToUtf8(Directory).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!Folder) return (errno == ENOENT || errno == ENOTDIR) ? SE_ERR_PNF : ResultOfErrno(errno);
    if (faccessat(Folder.Get(), ".", X_OK, 0) != 0) return ResultOfErrno(errno);
  }

  std::string Head;
  if (!ReadHead(Fd, Head)) return ResultOfErrno(errno);
  if (IsElfImage(Head) || IsScript(Head)) {
    if (VerifiedFd >= 0 && VerifiedLength < static_cast<std::uint64_t>(Info.st_size)) {
      const sys::TFileHandle Copy = SealedCopy(Fd, VerifiedLength);
      struct stat CopyInfo {};
      if (!Copy || fstat(Copy.Get(), &CopyInfo) != 0) return ResultOfErrno(errno);
      return StartVerifiedExecutable(Copy.Get(), CopyInfo, IsScript(Head), Path, Parameters, Folder.Get());
    }
    return StartVerifiedExecutable(Fd, Info, IsScript(Head), Path, Parameters, Folder.Get());
  }
  return OpenWithDefaultHandler(Path, Info, Head, Folder.Get());
}

}  // namespace shell
