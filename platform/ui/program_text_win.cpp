// A window program's text on Windows. Such a program is started without a console: from
// Explorer it has none to write to, and from a command prompt it shares the prompt's, which
// the prompt does not wait for (the text appears after the next prompt; a blank line first
// sets it apart). Under Wine a program started from a Unix shell is given that shell's
// terminal or pipe as its standard handles, and writes there.

#include <windows.h>

#include <string>

#include "platform/sys/files.h"
#include "platform/sys/text.h"
#include "platform/sys/wide_win.h"
#include "platform/ui/program_text.h"

namespace ui {

namespace {

// The handle for Kind that the program was started with, if it names anything.
HANDLE GivenHandle(TProgramTextKind Kind) {
  const HANDLE Handle = ::GetStdHandle(Kind == TProgramTextKind::Refusal ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE || ::GetFileType(Handle) == FILE_TYPE_UNKNOWN) return nullptr;
  return Handle;
}

// A console takes UTF-16 as it is; a file or a pipe gets UTF-8.
bool WriteTo(HANDLE Handle, const std::u16string& Text) {
  DWORD Written = 0;
  const std::wstring Wide = sys::Wide(Text);
  if (::WriteConsoleW(Handle, Wide.data(), static_cast<DWORD>(Wide.size()), &Written, nullptr)) return true;
  const std::string Bytes = sys::Utf16ToUtf8(Text);
  return ::WriteFile(Handle, Bytes.data(), static_cast<DWORD>(Bytes.size()), &Written, nullptr) &&
         Written == Bytes.size();
}

// A box breaks its lines itself, at its own width: the lines of a paragraph, broken for a
// terminal, are joined; a line that begins with a blank (an item of a list) and an empty
// line keep their breaks.
std::u16string Reflowed(std::u16string_view Text) {
  std::u16string Joined;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const bool SoftBreak = Text[I] == u'\n' && I > 0 && Text[I - 1] != u'\n' && I + 1 < Text.size() &&
                           Text[I + 1] != u'\n' && Text[I + 1] != u' ';
    Joined += SoftBreak ? u' ' : Text[I];
  }
  return Joined;
}

}  // namespace

void ShowProgramText(std::u16string_view Title, std::u16string_view Text, TProgramTextKind Kind) {
  std::u16string Lines;
  for (const char16_t C : Text) Lines += C == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, C);
  if (const HANDLE Given = GivenHandle(Kind); Given != nullptr && WriteTo(Given, Lines)) return;
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
    bool Written = false;
    {
      const sys::TFileHandle Console(reinterpret_cast<sys::TFileHandle::TNative>(
          ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr)));
      Written = Console && WriteTo(reinterpret_cast<HANDLE>(Console.Native()), u"\r\n" + Lines);
    }
    ::FreeConsole();
    if (Written) return;
  }
  const UINT Icon = Kind == TProgramTextKind::Refusal ? MB_ICONERROR : MB_ICONINFORMATION;
  ::MessageBoxW(nullptr, sys::Wide(Reflowed(Text)).c_str(), sys::Wide(Title).c_str(), MB_OK | Icon);
}

}  // namespace ui
