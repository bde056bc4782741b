#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/shell/launch_posix.h"
#include "platform/shell/shell.h"
#include "platform/sys/files_posix.h"
#include "platform/sys/text.h"

namespace shell {

namespace {

constexpr std::size_t HeadSize = 4096;
// Up to this size a program's copy is held in memory; above it, on disk.
constexpr std::uint64_t InMemoryCopyLimit = 64ull * 1024 * 1024;

// Ours alone: nobody else may write what we test and start.
bool IsOwnUnsharedFile(const struct stat& Info) {
  return S_ISREG(Info.st_mode) && Info.st_uid == geteuid() && (Info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// A file without a name that only this process can reach, executable by its owner.
sys::TFileHandle UnnamedFile(std::uint64_t Size) {
  if (Size <= InMemoryCopyLimit) {
    sys::TFileHandle File(memfd_create("verified-update", MFD_CLOEXEC));
    if (File && fchmod(sys::Fd(File), 0700) != 0) return {};
    return File;
  }
  const std::u16string Folder = sys::TempFolderPath();
  if (Folder.empty()) return {};
  // O_EXCL: it can never be given a name.
  return sys::TFileHandle(
      open(sys::Utf16ToUtf8(Folder).c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, S_IRWXU));
}

// A copy of the Size bytes of Source; invalid when it cannot be made completely.
sys::TFileHandle PrivateCopy(int Source, std::uint64_t Size) {
  sys::TFileHandle Copy = UnnamedFile(Size);
  if (!Copy) return Copy;
  off_t Offset = 0;
  while (static_cast<std::uint64_t>(Offset) < Size) {
    const ssize_t Count = sendfile(sys::Fd(Copy), Source, &Offset, Size - static_cast<std::uint64_t>(Offset));
    if (Count < 0 && errno == EINTR) continue;
    if (Count <= 0) return {};  // an error, or the file is shorter than it was
  }
  return Copy;
}

}  // namespace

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

bool IsElfImage(std::string_view Head) { return Head.starts_with("\x7f" "ELF"); }
bool IsScript(std::string_view Head) { return Head.starts_with("#!"); }

TFileToStart::TFileToStart(std::u16string_view File) {
  sys::TFileHandle Opened = sys::OpenForReading(File);
  struct stat Info {};
  std::string Head;
  if (!Opened || fstat(sys::Fd(Opened), &Info) != 0 || !ReadHead(sys::Fd(Opened), Head)) {
    FRefusal = "cannot open the file";
    return;
  }
  if (!IsOwnUnsharedFile(Info)) {
    FRefusal = "not a file of the user's own that only the user can write";
    return;
  }
  FSize = static_cast<std::uint64_t>(Info.st_size);
  FIsCopy = IsElfImage(Head) || IsScript(Head);
  FTested = FIsCopy ? PrivateCopy(sys::Fd(Opened), FSize) : std::move(Opened);
  if (!FTested) FRefusal = "cannot make a private copy of the program";
}

bool TFileToStart::KeepOnly(std::uint64_t Length) {
  if (!FIsCopy || !FTested) return false;
  if (Length < FSize && ftruncate(sys::Fd(FTested), static_cast<off_t>(Length)) != 0) return false;
  // The kernel runs no file that is open for writing; reopened for reading, the copy has
  // no writer left.
  const std::string Self = "/proc/self/fd/" + std::to_string(sys::Fd(FTested));
  sys::TFileHandle ReadOnly(open(Self.c_str(), O_RDONLY | O_CLOEXEC));
  if (!ReadOnly) return false;
  FTested = std::move(ReadOnly);
  return true;
}

}  // namespace shell
