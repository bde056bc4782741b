#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shell/command_line.h"
#include "platform/shell/launch_posix.h"
#include "platform/shell/shell.h"
#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"

namespace shell {

namespace {

// The Windows call takes C strings: a text ends at its first zero character.
std::u16string_view AsCString(std::u16string_view Text) { return Text.substr(0, Text.find(u'\0')); }

std::intptr_t ResultOfErrno(int Error) {
  switch (Error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return ErrFileNotFound;
    case ENOMEM:
    case EAGAIN:
    case E2BIG:
    case EMFILE:
    case ENFILE:
      return ErrOutOfMemory;
    case ENOEXEC:
    case EINVAL:
    case ELIBBAD:
      return ErrBadFormat;
    default:  // EACCES, EPERM, ELOOP (a link), ETXTBSY (still being written) ...
      return ErrAccessDenied;
  }
}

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

std::intptr_t StartFile(std::uintptr_t /*OwnerWindow*/, std::u16string_view Operation, std::u16string_view File,
                        std::u16string_view Parameters, std::u16string_view Directory, int /*ShowCmd*/,
                        TFileToStart* Verified, std::uint64_t VerifiedLength) {
  // Processes here have no owner window and no show state to take.
  Operation = AsCString(Operation);
  File = AsCString(File);
  Parameters = AsCString(Parameters);
  Directory = AsCString(Directory);
  if (!Operation.empty() && !sys::SameTextIgnoreCase(Operation, u"open")) return ErrNoAssociation;
  if (File.empty()) return ErrFileNotFound;
  const std::string Path = sys::Utf16ToUtf8(File);
  if (Verified != nullptr && !*Verified) return ErrAccessDenied;

  sys::TFileHandle OwnFile;
  if (Verified == nullptr) {
    OwnFile = sys::OpenForReading(File);
    if (!OwnFile) return ResultOfErrno(errno);
  }
  // A reference to the member: it follows KeepOnly's read-only handle.
  const sys::TFileHandle& Opened = Verified != nullptr ? Verified->Tested() : OwnFile;

  sys::TFileHandle Folder;
  if (!Directory.empty()) {
    Folder = sys::TFileHandle(open(sys::Utf16ToUtf8(Directory).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!Folder) return (errno == ENOENT || errno == ENOTDIR) ? ErrPathNotFound : ResultOfErrno(errno);
    if (faccessat(sys::Fd(Folder), ".", X_OK, 0) != 0) return ResultOfErrno(errno);
  }

  std::string Head;
  if (!ReadHead(sys::Fd(Opened), Head)) return ResultOfErrno(errno);
  const bool Program = IsElfImage(Head) || IsScript(Head);
  if (Verified != nullptr) {
    // A program runs only from the copy that its test read; a document, which its handler
    // opens by name, only while it is what was tested.
    if (Program ? !Verified->KeepOnly(VerifiedLength) : Verified->IsCopy()) return ErrAccessDenied;
  }
  struct stat Info {};
  if (fstat(sys::Fd(Opened), &Info) != 0) return ResultOfErrno(errno);
  if (Verified != nullptr && !Program && static_cast<std::uint64_t>(Info.st_size) != Verified->Size())
    return ErrAccessDenied;
  if (Program) return StartVerifiedExecutable(sys::Fd(Opened), Info, IsScript(Head), Path, Parameters, sys::Fd(Folder));
  return OpenWithDefaultHandler(Path, Info, Head, sys::Fd(Folder));
}

}  // namespace shell
