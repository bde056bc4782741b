#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/sys/files.h"
#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"

namespace sys {

namespace {

constexpr std::size_t OutputBufferSize = 256 * 1024;

[[noreturn]] void ThrowLastError(const char* What) {
  throw std::system_error(errno, std::generic_category(), What);
}

// A folder only the current user can use: ours, not a link, no access for others.
bool IsPrivateFolder(const std::string& Path) {
  struct stat Info{};
  return lstat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode) && Info.st_uid == geteuid() &&
         (Info.st_mode & 077) == 0;
}

}  // namespace

std::u16string GetTempPath() {
  const char* Base = std::getenv("TMPDIR");
  std::string Folder = (Base != nullptr && Base[0] == '/') ? Base : "/tmp";
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  if (Folder != "/") Folder += '/';
  Folder += "updater-" + std::to_string(geteuid());
  if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  if (!IsPrivateFolder(Folder)) return {};
  return Utf8ToUtf16(Folder + '/');
}

bool DirectoryExists(std::u16string_view Path) {
  struct stat Info{};
  return !Path.empty() && stat(Utf16ToUtf8(Path).c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

bool FileExists(std::u16string_view Path) {
  struct stat Info{};
  return !Path.empty() && stat(Utf16ToUtf8(Path).c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
  if (this != &Other) {
    Close();
    FFd = Other.Release();
  }
  return *this;
}

int TFileHandle::Release() {
  const int Fd = FFd;
  FFd = -1;
  return Fd;
}

bool TFileHandle::Close() {
  if (FFd < 0) return true;
  const int Result = ::close(Release());
  return Result == 0 || errno == EINTR;
}

TFileHandle OpenForReading(std::u16string_view Path) {
  return TFileHandle(::open(Utf16ToUtf8(Path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

TOutputFile::TOutputFile(std::u16string_view Path)
    : FHandle(::open(Utf16ToUtf8(Path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)) {
  if (!FHandle) ThrowLastError("cannot create file");
  FBuffer.reserve(OutputBufferSize);
}

TOutputFile::~TOutputFile() {
  try {
    Close();
  } catch (const std::system_error&) {
    // Reported only to callers that close explicitly.
  }
}

void TOutputFile::Write(const void* Data, std::size_t Count) {
  if (!FHandle) throw std::system_error(EBADF, std::generic_category(), "file is closed");
  if (FBuffer.size() + Count > OutputBufferSize) Flush();
  if (Count >= OutputBufferSize) {
    FBuffer.assign(static_cast<const char*>(Data), Count);
    Flush();
  } else {
    FBuffer.append(static_cast<const char*>(Data), Count);
  }
}

void TOutputFile::Flush() {
  const bool Written = WriteAll(FHandle.Get(), FBuffer.data(), FBuffer.size());
  FBuffer.clear();
  if (!Written) ThrowLastError("cannot write file");
}

void TOutputFile::Close() {
  if (!FHandle) return;
  try {
    Flush();
  } catch (...) {
    FHandle.Close();
    throw;
  }
  if (!FHandle.Close()) ThrowLastError("cannot close file");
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
