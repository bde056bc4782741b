// A stand-in installer for the Windows launch test: writes the folder it was started in, a
// line break, and the command line it was started with into the file named by its first
// argument, then ends.

#include <windows.h>
#include <shellapi.h>

namespace {

bool WriteText(HANDLE Record, const wchar_t* Text) {
  DWORD Written = 0;
  const DWORD Size = static_cast<DWORD>(lstrlenW(Text) * sizeof(wchar_t));
  return WriteFile(Record, Text, Size, &Written, nullptr) && Written == Size;
}

}  // namespace

int main() {
  int Count = 0;
  wchar_t** Arguments = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (Arguments == nullptr || Count < 2) return 2;
  wchar_t Folder[MAX_PATH + 1] = {};
  if (GetCurrentDirectoryW(MAX_PATH + 1, Folder) == 0) return 3;
  const HANDLE Record = CreateFileW(Arguments[1], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Record == INVALID_HANDLE_VALUE) return 1;
  const bool Written = WriteText(Record, Folder) && WriteText(Record, L"\n") && WriteText(Record, GetCommandLineW());
  CloseHandle(Record);
  return Written ? 0 : 1;
}
