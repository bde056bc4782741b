#pragma once
// Starting a file the way the desktop's shell does ("open").

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sys/files.h"

namespace shell {

// How the started program shows its window: normally.
constexpr int ShowNormal = 1;

// Windows-style results: above 32 on success, else one of these.
constexpr std::intptr_t ErrFileNotFound = 2;
constexpr std::intptr_t ErrPathNotFound = 3;  // the start folder
constexpr std::intptr_t ErrAccessDenied = 5;
constexpr std::intptr_t ErrOutOfMemory = 8;
constexpr std::intptr_t ErrBadFormat = 11;
constexpr std::intptr_t ErrNoAssociation = 31;

// A file held open from its signature test to its start, so that the bytes tested are the
// bytes started. On Windows it is open with sharing that lets others read it only: nobody
// can write, rename or delete it until it has been started. On POSIX systems it opens only
// a regular file of this user that nobody else can write (never through a link, never
// waiting on a pipe): nobody else can then change it. A program (ELF or "#!" script) is
// copied before the test into an unnamed file that only this process reaches (in memory
// when small, else in the private temporary folder, since installers of several GiB
// exist), and the test reads the copy: that copy is what runs, cut to the verified length,
// since a script's interpreter would read on into a signature appended to it, which nobody
// signed.
// On Windows the shell chooses how to run a file by its name, which the page chose: a file
// is taken only when its content is what its name makes the shell run, a program (a PE
// image, "MZ" and "PE\0\0") named ".exe", a Windows Installer package (a compound file)
// named ".msi", in any letter case; and only under a name the system stores as given (no
// ':' of an alternate stream, no trailing dot or space, which the system would drop).
class TFileToStart {
 public:
  explicit TFileToStart(std::u16string_view File);

  // False when the file may not be tested and started (see above); nothing is then started.
  explicit operator bool() const { return static_cast<bool>(FTested); }
  // Why the file may not be started, for a person to read; empty when it may.
  const std::string& Refusal() const { return FRefusal; }
  // What the signature test reads: the private copy of a program, else the file itself.
  const sys::TFileHandle& Tested() const { return FTested; }
  bool IsCopy() const { return FIsCopy; }
  // Size of the file when it was opened.
  std::uint64_t Size() const { return FSize; }

  // For a copy: keeps at most its first Length bytes and leaves it open for reading only,
  // so it can be executed and nothing changes it any more. False for a file that is not a
  // copy, or on a failure.
  bool KeepOnly(std::uint64_t Length);

 private:
  sys::TFileHandle FTested;
  std::string FRefusal;
  bool FIsCopy = false;
  std::uint64_t FSize = 0;
};

// Starts File with Operation "open". On Windows the shell's ShellExecuteW does it, with
// every argument as given; a Verified file must be verified to its whole length. On POSIX
// systems an executable (ELF or "#!" script) is made executable for its owner and started
// directly, Parameters split into words as a shell would split them but never expanded and
// never passed through a shell; any other file goes to the desktop's default handler. With Verified (opened for File and tested), exactly the bytes
// tested are started, the first VerifiedLength of them for a program; a document whose size
// changed since, or whose path no longer names it, is not. Directory empty means the
// current folder. The child outlives this program. Operation is "open" in any letter case
// (the empty text means the same); any other verb has no association here.
std::intptr_t StartFile(std::uintptr_t OwnerWindow, std::u16string_view Operation, std::u16string_view File,
                        std::u16string_view Parameters, std::u16string_view Directory, int ShowCmd,
                        TFileToStart* Verified = nullptr, std::uint64_t VerifiedLength = UINT64_MAX);

}  // namespace shell
