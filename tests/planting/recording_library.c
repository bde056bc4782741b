// A library planted beside a program under the name of a system library. Whoever loads it
// leaves a mark: a file beside it, named after it with ".loaded" added. It then refuses to
// load, so that the program goes on (or fails) without running anything more of it.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE Self, DWORD Reason, LPVOID Reserved) {
  (void)Reserved;
  if (Reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t Path[MAX_PATH + 8];
  const DWORD Length = GetModuleFileNameW(Self, Path, MAX_PATH);
  if (Length == 0 || Length >= MAX_PATH) return FALSE;
  lstrcpyW(Path + Length, L".loaded");
  const HANDLE Mark = CreateFileW(Path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (Mark != INVALID_HANDLE_VALUE) CloseHandle(Mark);
  return FALSE;
}
