// Starting a file on Windows: the shell's own "open". A tested file stays open, shared for
// reading only, until the shell has started it, so that nobody can change or replace the
// bytes between the test and the start; and the shell, which runs a file by its name, gets
// only a name that runs the file as what its content is.

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>

#include "platform/shell/shell.h"
#include "platform/sys/wide_win.h"

namespace shell {

namespace {

// Exactly Count bytes at Offset. On a handle for synchronous use the file's position moves
// past them.
bool ReadAt(HANDLE File, std::uint64_t Offset, void* Into, DWORD Count) {
  OVERLAPPED At{};
  At.Offset = static_cast<DWORD>(Offset);
  At.OffsetHigh = static_cast<DWORD>(Offset >> 32);
  DWORD Read = 0;
  return ReadFile(File, Into, Count, &Read, &At) && Read == Count;
}

enum class TContent { Other, Program, Package };

// What the shell would run the content as: a PE image ("MZ", and "PE\0\0" where the DOS
// header's e_lfanew points), a compound file (the container of Windows Installer
// packages), or something else.
TContent ContentOf(HANDLE File) {
  unsigned char Head[64] = {};
  if (!ReadAt(File, 0, Head, sizeof Head)) return TContent::Other;
  constexpr unsigned char CompoundFile[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (std::memcmp(Head, CompoundFile, sizeof CompoundFile) == 0) return TContent::Package;
  if (Head[0] != 'M' || Head[1] != 'Z') return TContent::Other;
  const std::uint32_t PeOffset = Head[0x3C] | (Head[0x3D] << 8) | (Head[0x3E] << 16) | (std::uint32_t{Head[0x3F]} << 24);
  char Signature[4] = {};
  return ReadAt(File, PeOffset, Signature, sizeof Signature) && std::memcmp(Signature, "PE\0\0", 4) == 0
             ? TContent::Program
             : TContent::Other;
}

// Ending in lower-case ASCII letters and dots; only ASCII letters match it in another case,
// never a character that some case mapping happens to take to one of them.
bool EndsWithIgnoringCase(std::u16string_view Name, std::u16string_view Ending) {
  if (Name.size() < Ending.size()) return false;
  Name.remove_prefix(Name.size() - Ending.size());
  return std::equal(Name.begin(), Name.end(), Ending.begin(), [](char16_t Have, char16_t Want) {
    return Have == Want || (Have >= u'A' && Have <= u'Z' && Have + 32 == Want);
  });
}

// Why the shell must not be given File with this content; empty when it may.
std::string TypeRefusal(std::u16string_view File, TContent Content) {
  const std::u16string_view Name = File.substr(File.find_last_of(u"\\/") + 1);
  // The system would store, and the shell open, another name than the one tested here.
  if (Name.find(u':') != std::u16string_view::npos || Name.ends_with(u'.') || Name.ends_with(u' '))
    return "the name is not one the system stores as given";
  switch (Content) {
    case TContent::Program:
      return EndsWithIgnoringCase(Name, u".exe") ? "" : "a Windows program must be named .exe";
    case TContent::Package:
      return EndsWithIgnoringCase(Name, u".msi") ? "" : "a Windows Installer package must be named .msi";
    case TContent::Other:
      break;
  }
  return "only a Windows program (.exe) or a Windows Installer package (.msi) is started";
}

}  // namespace

TFileToStart::TFileToStart(std::u16string_view File) {
  sys::TFileHandle Opened = sys::OpenForReading(File);
  LARGE_INTEGER Size{};
  const HANDLE Handle = reinterpret_cast<HANDLE>(Opened.Native());
  if (!Opened || !GetFileSizeEx(Handle, &Size)) {
    FRefusal = "cannot open the file";
    return;
  }
  FRefusal = TypeRefusal(File, ContentOf(Handle));
  // The signature test reads a file opened afresh: from its start.
  if (FRefusal.empty() && !SetFilePointerEx(Handle, {}, nullptr, FILE_BEGIN)) FRefusal = "cannot read the file";
  if (!FRefusal.empty()) return;
  FSize = static_cast<std::uint64_t>(Size.QuadPart);
  FTested = std::move(Opened);
}

bool TFileToStart::KeepOnly(std::uint64_t) { return false; }

std::intptr_t StartFile(std::uintptr_t OwnerWindow, std::u16string_view Operation, std::u16string_view File,
                        std::u16string_view Parameters, std::u16string_view Directory, int ShowCmd,
                        TFileToStart* Verified, std::uint64_t VerifiedLength) {
  // The shell runs a file as a whole: what the signature does not cover must not be there.
  if (Verified != nullptr && (!*Verified || VerifiedLength < Verified->Size())) return ErrAccessDenied;
  const std::wstring Verb = sys::Wide(Operation), Path = sys::Wide(File), Arguments = sys::Wide(Parameters),
                     Folder = sys::Wide(Directory);
  const HINSTANCE Result = ShellExecuteW(reinterpret_cast<HWND>(OwnerWindow), Verb.c_str(), Path.c_str(),
                                         Arguments.c_str(), Folder.c_str(), ShowCmd);
  return reinterpret_cast<std::intptr_t>(Result);
}

}  // namespace shell
