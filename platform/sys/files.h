#pragma once
// Files and folders. Paths are UTF-16 inside the system and UTF-8 on disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace sys {

// The user's private temporary folder, ending in a path separator; empty when there is none.
// On Windows the system's answer (GetTempPathW), a folder of the user's own. On POSIX
// systems $TMPDIR or /tmp, then "updater-<uid>/", created with mode 0700 when missing,
// owned by the user and not a link; when that name is taken (by another user, a link, a
// folder open to others), a fresh private folder "updater-<uid>-XXXXXX/" beside it, the
// same one for the rest of the process while it stays private: another user must never
// choose where our files go, nor stop us by being first.
std::u16string TempFolderPath();

// True when Path names an existing folder; the empty text never does.
bool DirectoryExists(std::u16string_view Path);
// True when Path names an existing file that is not a folder.
bool FileExists(std::u16string_view Path);

// An open file of the system, closed once when the object goes. What it holds is the
// backend's own (a descriptor on POSIX, a handle on Windows); only backends look inside.
// Both systems use -1 for "no file".
class TFileHandle {
 public:
  using TNative = std::intptr_t;
  static constexpr TNative None = -1;

  TFileHandle() = default;
  explicit TFileHandle(TNative Native) : FNative(Native) {}
  TFileHandle(TFileHandle&& Other) noexcept : FNative(Other.Release()) {}
  TFileHandle& operator=(TFileHandle&& Other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() { Close(); }

  TNative Native() const { return FNative; }
  explicit operator bool() const { return FNative != None; }
  TNative Release();
  // Closes the file; false when the system reports an error (data may be lost).
  bool Close();

 private:
  TNative FNative = None;
};

// Opens Path for reading when it names a regular file, without following a link in its last
// component and without waiting should it name a pipe or a device. Invalid otherwise (the
// system's last error says why). On Windows nobody may write, rename or delete the file
// while it is open.
TFileHandle OpenForReading(std::u16string_view Path);

// A new file of our own for writing, readable and writable by the user only. Whatever else
// has the name (a file, a link, a pipe; never a folder) is removed first and the file is
// created exclusively, so that it is never reached through a link and never an inode that
// someone else made and may still hold open. Writes are buffered; every failure throws
// std::system_error, so a caller can treat any failure as one I/O error.
class TOutputFile {
 public:
  explicit TOutputFile(std::u16string_view Path);
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();  // closes without reporting; call Close() to hear of a failure

  void Write(const void* Data, std::size_t Count);
  void Close();

 private:
  static constexpr std::size_t BufferSize = 256 * 1024;
  void Flush();
  // Throws std::system_error for the system's last error.
  [[noreturn]] static void ThrowLastError(const char* What);
  TFileHandle FHandle;
  std::string FBuffer;
};

}  // namespace sys
