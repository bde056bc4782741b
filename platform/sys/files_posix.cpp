#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/sys/files.h"
#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"

namespace sys {

namespace {

// A folder only the current user can use: ours, not a link, no access for others.
bool IsPrivateFolder(const std::string& Path) {
  struct stat Info{};
  return lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == geteuid() &&
         (Info.st_mode & 077) == 0;
}

// A private folder made with mkdtemp at Template; empty when none can be made.
std::string MakeFreshFolder(std::string Template) {
  if (mkdtemp(Template.data()) == nullptr || !IsPrivateFolder(Template)) return {};
  return Template;
}

}  // namespace

std::u16string TempFolderPath() {
  const char* Base = std::getenv("TMPDIR");
  std::string Folder = (Base != nullptr && Base[0] == '/') ? Base : "/tmp";
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  if (Folder != "/") Folder += '/';
  Folder += "updater-" + std::to_string(geteuid());
  if ((mkdir(Folder.c_str(), 0700) == 0 || errno == EEXIST) && IsPrivateFolder(Folder))
    return Utf8ToUtf16(Folder + '/');

  // The usual name is not ours to use. One fresh folder serves the process, so that every
  // file of one run lands in the same place; a new one only when that has gone.
  static std::mutex Lock;
  static std::string FreshFor, Fresh;
  const std::lock_guard<std::mutex> Guard(Lock);
  if (FreshFor != Folder || !IsPrivateFolder(Fresh)) {
    Fresh = MakeFreshFolder(Folder + "-XXXXXX");
    FreshFor = Fresh.empty() ? std::string{} : Folder;
  }
  return Fresh.empty() ? std::u16string{} : Utf8ToUtf16(Fresh + '/');
}

// The temporary folder is private already; mkdtemp's random name keeps one run's folder
// apart from every other run's.
TRunFolder TRunFolder::Make() {
  const std::u16string Temp = TempFolderPath();
  if (Temp.empty()) return {};
  const std::string Made = MakeFreshFolder(Utf16ToUtf8(Temp) + "run-XXXXXX");
  return Made.empty() ? TRunFolder{} : TRunFolder(Utf8ToUtf16(Made + '/'));
}

bool RemoveFile(std::u16string_view Path) { return !Path.empty() && unlink(Utf16ToUtf8(Path).c_str()) == 0; }

bool RemoveEmptyFolder(std::u16string_view Path) { return !Path.empty() && rmdir(Utf16ToUtf8(Path).c_str()) == 0; }

std::u16string FolderOf(std::u16string_view Path) {
  const std::size_t Separator = Path.rfind(u'/');
  return Separator == std::u16string_view::npos ? std::u16string{} : std::u16string(Path.substr(0, Separator + 1));
}

bool DirectoryExists(std::u16string_view Path) {
  struct stat Info{};
  return !Path.empty() && stat(Utf16ToUtf8(Path).c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool FileExists(std::u16string_view Path) {
  struct stat Info{};
  return !Path.empty() && stat(Utf16ToUtf8(Path).c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool TFileHandle::Close() {
  if (!*this) return true;
  const int Result = ::close(Fd(*this));
  Release();
  return Result == 0 || errno == EINTR;
}

TFileHandle OpenForReading(std::u16string_view Path) {
  // Opening a pipe for reading would wait for a writer; a device may do anything.
  TFileHandle File(::open(Utf16ToUtf8(Path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat Info{};
  if (!File || fstat(Fd(File), &Info) != 0) return {};
  if (!S_ISREG(Info.st_mode)) {
    errno = S_ISDIR(Info.st_mode) ? EISDIR : EACCES;
    return {};
  }
  if (fcntl(Fd(File), F_SETFL, 0) != 0) return {};
  return File;
}

TOutputFile::TOutputFile(std::u16string_view Path, TCreation Creation) {
  const std::string Name = Utf16ToUtf8(Path);
  // Truncating what is there would write into an inode that another user may have made and
  // still hold open. Removing a link removes the link, never what it points to.
  if (Creation == ReplaceExisting && unlink(Name.c_str()) != 0 && errno != ENOENT)
    ThrowLastError("cannot replace file");
  FHandle = TFileHandle(::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!FHandle) ThrowLastError("cannot create file");
  FBuffer.reserve(BufferSize);
}

void TOutputFile::ThrowLastError(const char* What) {
  throw TFileError(errno, std::generic_category(), What);
}

void TOutputFile::Flush() {
  const bool Written = WriteAll(Fd(FHandle), FBuffer.data(), FBuffer.size());
  FBuffer.clear();
  if (!Written) ThrowLastError("cannot write file");
}

bool WriteAll(int Fd, const void* Data, std::size_t Size) {
  const char* Bytes = static_cast<const char*>(Data);
  for (std::size_t Done = 0; Done < Size;) {
    const ssize_t Written = ::write(Fd, Bytes + Done, Size - Done);
    if (Written < 0 && errno == EINTR) continue;
    if (Written < 0) return false;
    if (Written == 0) {
      errno = EIO;
      return false;
    }
    Done += static_cast<std::size_t>(Written);
  }
  return true;
}

TFileHandle NewSealableMemoryFile(const char* Name) {
  constexpr unsigned Flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  // MFD_EXEC (Linux 6.3): systems may make memory files unexecutable unless it is asked
  // for. Older kernels refuse the flag they do not know, and there every memory file may
  // be mapped for execution.
  constexpr unsigned Executable = 0x0010;
  TFileHandle File(memfd_create(Name, Flags | Executable));
  if (File || errno != EINVAL) return File;
  return TFileHandle(memfd_create(Name, Flags));
}

bool SealContent(int Fd) {
  return fcntl(Fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
}

}  // namespace sys
