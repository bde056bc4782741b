// start_detached PROGRAM [ARGUMENT...]: starts PROGRAM the way Explorer starts a program from a
// shortcut, without a console and without standard handles, waits for it and ends with its
// exit status (127 when it cannot be started). Itself a window program, so that it has no
// console a started program could attach to.

#include <windows.h>

#include <string>

namespace {

// The command line after the launcher's own name.
std::wstring ArgumentsGiven() {
  const wchar_t* Line = GetCommandLineW();
  if (*Line == L'"') {
    for (++Line; *Line != L'\0' && *Line != L'"'; ++Line) {
    }
    if (*Line == L'"') ++Line;
  } else {
    while (*Line != L'\0' && *Line != L' ' && *Line != L'\t') ++Line;
  }
  while (*Line == L' ' || *Line == L'\t') ++Line;
  return Line;
}

}  // namespace

int main() {
  std::wstring CommandLine = ArgumentsGiven();
  STARTUPINFOW Start{};
  Start.cb = sizeof Start;
  Start.dwFlags = STARTF_USESTDHANDLES;  // all three none
  PROCESS_INFORMATION Process{};
  if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &Start,
                      &Process))
    return 127;
  CloseHandle(Process.hThread);
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Status = 127;
  GetExitCodeProcess(Process.hProcess, &Status);
  CloseHandle(Process.hProcess);
  return static_cast<int>(Status);
}
