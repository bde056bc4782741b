// Times a Windows program's start, for the start-up benchmark under Wine (window_start.sh
// --windows): starts PROGRAM, waits until it first waits for input (WaitForInputIdle) with a
// visible window painted whole, then prints "<milliseconds> <peak working set KiB>" and ends
// it. A program that first looks at an empty queue before its window is up (COM can) is
// watched until the window is shown and painted.
// Usage: window_start_watch PROGRAM [ARGUMENT]...

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct TSearch {
  DWORD ProcessId;
  HWND Found;
};

BOOL CALLBACK FindVisibleWindow(HWND Window, LPARAM Data) {
  auto* Search = reinterpret_cast<TSearch*>(Data);
  DWORD ProcessId = 0;
  ::GetWindowThreadProcessId(Window, &ProcessId);
  if (ProcessId == Search->ProcessId && ::IsWindowVisible(Window)) Search->Found = Window;
  return Search->Found == nullptr;
}

BOOL CALLBACK FindUnpainted(HWND Window, LPARAM Data) {
  if (::IsWindowVisible(Window) && ::GetUpdateRect(Window, nullptr, FALSE)) *reinterpret_cast<bool*>(Data) = true;
  return TRUE;
}

// The process's visible top-level window, with nothing of it or its controls left to paint.
bool ShownAndPainted(DWORD ProcessId) {
  TSearch Search{ProcessId, nullptr};
  ::EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&Search));
  if (Search.Found == nullptr || ::GetUpdateRect(Search.Found, nullptr, FALSE)) return false;
  bool Unpainted = false;
  ::EnumChildWindows(Search.Found, FindUnpainted, reinterpret_cast<LPARAM>(&Unpainted));
  return !Unpainted;
}

// The command line of arguments First and on, each quoted.
std::wstring CommandLine(int Count, wchar_t** Arguments, int First) {
  std::wstring Line;
  for (int I = First; I < Count; ++I) {
    if (!Line.empty()) Line += L' ';
    Line += L'"';
    Line += Arguments[I];
    Line += L'"';
  }
  return Line;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fwprintf(stderr, L"usage: window_start_watch PROGRAM [ARGUMENT]...\n");
    return 2;
  }
  std::wstring Line = CommandLine(argc, argv, 1);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process{};
  LARGE_INTEGER Frequency, Launched, Idle;
  ::QueryPerformanceFrequency(&Frequency);
  ::QueryPerformanceCounter(&Launched);
  if (!::CreateProcessW(nullptr, Line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup, &Process)) {
    std::fwprintf(stderr, L"cannot start %ls (%lu)\n", argv[1], ::GetLastError());
    return 1;
  }
  const DWORD Waited = ::WaitForInputIdle(Process.hProcess, 60000);
  bool Shown = false;
  for (int Tries = 0; Waited == 0 && Tries < 60000 && !(Shown = ShownAndPainted(Process.dwProcessId)); ++Tries) {
    ::Sleep(1);
  }
  ::QueryPerformanceCounter(&Idle);
  PROCESS_MEMORY_COUNTERS Memory{};
  Memory.cb = sizeof Memory;
  const bool Measured = ::GetProcessMemoryInfo(Process.hProcess, &Memory, sizeof Memory) != FALSE;
  ::TerminateProcess(Process.hProcess, 0);
  ::WaitForSingleObject(Process.hProcess, 10000);
  ::CloseHandle(Process.hThread);
  ::CloseHandle(Process.hProcess);
  if (Waited != 0 || !Shown || !Measured) {
    std::fwprintf(stderr, L"%ls: no window shown and waiting for input (%lu)\n", argv[1], Waited);
    return 1;
  }
  const double Ms = static_cast<double>(Idle.QuadPart - Launched.QuadPart) * 1000.0 / Frequency.QuadPart;
  std::printf("%.1f %lu\n", Ms, static_cast<unsigned long>(Memory.PeakWorkingSetSize / 1024));
  return 0;
}
