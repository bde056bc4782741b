#pragma once
// Files and folders. Paths are UTF-16 inside the system and UTF-8 on disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace sys {

// The user's private temporary folder, ending in a path separator; empty when there is none.
// On Windows the system's answer (GetTempPathW), a folder of the user's own. On POSIX
// systems $TMPDIR or /tmp, then "updater-<uid>/", created with mode 0700 when missing,
// owned by the user and not a link; when that name is taken (by another user, a link, a
// folder open to others), a fresh private folder "updater-<uid>-XXXXXX/" beside it, the
// same one for the rest of the process while it stays private: another user must never
// choose where our files go, nor stop us by being first.
std::u16string TempFolderPath();

// A folder made for one run, inside TempFolderPath(): new (never one that existed before),
// of the user's own, under a name nobody can foresee, so that nothing can be waiting in it
// and nothing left over from another run or another program is ever found there. On POSIX
// systems mkdtemp makes it with mode 0700; on Windows CreateDirectoryW under a name drawn
// from the system's random source, another name while one is taken. When the object goes
// the folder goes too if it is empty then, unless it was kept.
class TRunFolder {
 public:
  TRunFolder() = default;
  // A new folder; an invalid object when none can be made.
  static TRunFolder Make();
  TRunFolder(TRunFolder&& Other) noexcept : FPath(std::move(Other.FPath)) { Other.FPath.clear(); }
  TRunFolder& operator=(TRunFolder&& Other) noexcept;
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;
  ~TRunFolder() { RemoveIfEmpty(); }

  explicit operator bool() const { return !FPath.empty(); }
  // The folder's path, ending in a path separator.
  const std::u16string& Path() const { return FPath; }
  // Leaves the folder for good, for what it holds (an installer that was started): this
  // object lets it go without touching it. On Windows even an attempt to remove a folder
  // that is not empty opens it for deletion, and a program starting in it at that moment
  // cannot open its working folder.
  void Keep() { FPath.clear(); }

 private:
  explicit TRunFolder(std::u16string Path) : FPath(std::move(Path)) {}
  void RemoveIfEmpty();
  std::u16string FPath;
};

// Removes the file Path names (a link itself, never what it points to, never a folder).
// False when nothing was removed.
bool RemoveFile(std::u16string_view Path);
// Removes Path when it names an empty folder; false otherwise.
bool RemoveEmptyFolder(std::u16string_view Path);
// The folder part of Path: up to and including its last path separator; empty when it
// has none.
std::u16string FolderOf(std::u16string_view Path);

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
  static constexpr TNative NoFile = -1;

  TFileHandle() = default;
  explicit TFileHandle(TNative Native) : FNative(Native) {}
  TFileHandle(TFileHandle&& Other) noexcept : FNative(Other.Release()) {}
  TFileHandle& operator=(TFileHandle&& Other) noexcept;
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  ~TFileHandle() { Close(); }

  TNative Native() const { return FNative; }
  explicit operator bool() const { return FNative != NoFile; }
  TNative Release();
  // Closes the file; false when the system reports an error (data may be lost).
  bool Close();

 private:
  TNative FNative = NoFile;
};

// Opens Path for reading when it names a regular file, without following a link in its last
// component and without waiting should it name a pipe or a device. Invalid otherwise (the
// system's last error says why). On Windows nobody may write, rename or delete the file
// while it is open.
TFileHandle OpenForReading(std::u16string_view Path);

// A new file of our own for writing, readable and writable by the user only, created
// exclusively, so that it is never reached through a link and never an inode that someone
// else made and may still hold open. With ReplaceExisting whatever else has the name (a
// file, a link, a pipe; never a folder) is removed first; without it a taken name is an
// error and nothing is removed. Writes are buffered; every failure throws TFileError, so a
// caller can treat any failure as one I/O error and tell it from the failures of others.
class TFileError : public std::system_error {
 public:
  using std::system_error::system_error;
};

class TOutputFile {
 public:
  enum TCreation : bool { CreateNew = false, ReplaceExisting = true };
  TOutputFile(std::u16string_view Path, TCreation Creation);
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
  ~TOutputFile();  // closes without reporting; call Close() to hear of a failure

  void Write(const void* Data, std::size_t Count);
  void Close();

 private:
  static constexpr std::size_t BufferSize = 256 * 1024;
  void Flush();
  // Throws TFileError for the system's last error.
  [[noreturn]] static void ThrowLastError(const char* What);
  TFileHandle FHandle;
  std::string FBuffer;
};

}  // namespace sys
