// A stand-in installer for the Windows launch test: writes the command line it was started
// with into the file named by its first argument, then ends.

#include <windows.h>
#include <shellapi.h>

int main() {
  int Count = 0;
  wchar_t** Arguments = CommandLineToArgvW(GetCommandLineW(), &Count);
  if (Arguments == nullptr || Count < 2) return 2;
  const HANDLE Record = CreateFileW(Arguments[1], GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (Record == INVALID_HANDLE_VALUE) return 1;
  const wchar_t* Line = GetCommandLineW();
  DWORD Written = 0;
  WriteFile(Record, Line, static_cast<DWORD>(lstrlenW(Line) * sizeof(wchar_t)), &Written, nullptr);
  CloseHandle(Record);
  return 0;
}
