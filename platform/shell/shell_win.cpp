// Starting a file on Windows: the shell's own "open". A tested file stays open, shared for
// reading only, until the shell has started it, so that nobody can change or replace the
// bytes between the test and the start.

#include <windows.h>
#include <shellapi.h>

#include "platform/shell/shell.h"
#include "platform/sys/wide_win.h"

namespace shell {

TFileToStart::TFileToStart(std::u16string_view File) {
  sys::TFileHandle Opened = sys::OpenForReading(File);
  LARGE_INTEGER Size{};
  if (!Opened || !GetFileSizeEx(reinterpret_cast<HANDLE>(Opened.Native()), &Size)) return;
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
