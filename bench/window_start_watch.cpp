// Times a Windows program's start, for the start-up benchmark under Wine (window_start.sh
// --windows): starts PROGRAM, waits until it first waits for input (WaitForInputIdle: its
// window shown and painted, nothing left in its queue), then prints "<milliseconds> <peak
// working set KiB>" and ends it. A program that shows no window by then counts as failed.
// Usage: window_start_watch PROGRAM [ARGUMENT]...

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct TSearch {
  DWORD ProcessId;
  bool Found;
};

BOOL CALLBACK FindVisibleWindow(HWND Window, LPARAM Data) {
  auto* Search = reinterpret_cast<TSearch*>(Data);
  DWORD ProcessId = 0;
  ::GetWindowThreadProcessId(Window, &ProcessId);
  if (ProcessId == Search->ProcessId && ::IsWindowVisible(Window)) Search->Found = true;
  return !Search->Found;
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
  ::QueryPerformanceCounter(&Idle);
  TSearch Search{Process.dwProcessId, false};
  ::EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&Search));
  PROCESS_MEMORY_COUNTERS Memory{};
  Memory.cb = sizeof Memory;
  const bool Measured = ::GetProcessMemoryInfo(Process.hProcess, &Memory, sizeof Memory) != FALSE;
  ::TerminateProcess(Process.hProcess, 0);
  ::WaitForSingleObject(Process.hProcess, 10000);
  ::CloseHandle(Process.hThread);
  ::CloseHandle(Process.hProcess);
  if (Waited != 0 || !Search.Found || !Measured) {
    std::fwprintf(stderr, L"%ls: no window waiting for input (%lu, %d)\n", argv[1], Waited, Search.Found ? 1 : 0);
    return 1;
  }
  const double Ms = static_cast<double>(Idle.QuadPart - Launched.QuadPart) * 1000.0 / Frequency.QuadPart;
  std::printf("%.1f %lu\n", Ms, static_cast<unsigned long>(Memory.PeakWorkingSetSize / 1024));
  return 0;
}
