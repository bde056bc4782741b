// The entry point of the Windows programs, and where they load libraries from.
//
// A program of ours is run from wherever it was saved, a download folder most often, and any
// web page can put files there. Windows looks for a library that is not a KnownDLL in the
// program's own folder first, so the program imports at load time only KnownDLLs (and common
// controls 6, which its manifest binds side by side); the other system libraries it calls are
// delay-loaded (platform/CMakeLists.txt, updater_delay_load), and this file makes every later
// load, the program's and the system libraries' own, come from the system folder only.
#include <windows.h>
#include <delayimp.h>

extern "C" {
// The C runtime's start-up for console and window programs (mingw-w64's crtexe.c): they set
// the runtime up, run the static constructors and call main.
int mainCRTStartup();
int WinMainCRTStartup();
}

namespace {

// The delay-load helper asks before each library it loads; answered with the system
// folder's copy, so the helper's own LoadLibraryA never searches anywhere.
FARPROC WINAPI LoadFromSystemFolder(unsigned Notification, PDelayLoadInfo Info) {
  if (Notification != dliNotePreLoadLibrary) return nullptr;
  return reinterpret_cast<FARPROC>(::LoadLibraryExA(Info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

bool IsWindowProgram() {
  const auto* Image = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
  const auto* Dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Image);
  const auto* Headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(Image + Dos->e_lfanew);
  return Headers->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

}  // namespace

extern "C" {
PfnDliHook __pfnDliNotifyHook2 = &LoadFromSystemFolder;
}

// The image's entry (linked with --entry), before the C runtime's: a static constructor would
// run too late, after those of the runtime and of whatever else is linked in, any of which
// may load a library. Before this point only the loader has run: the imports (KnownDLLs,
// each found in the system's own section) and the image's TLS callbacks (the runtime's and
// the threads library's, which load nothing). SetDefaultDllDirectories is on Windows 8 and
// later, and on Windows 7 with its update KB2533623; where it is missing, the loader refuses
// to start the program and says which function it lacks.
extern "C" int ProgramEntry() {
  if (!::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    ::FatalAppExitW(0, L"Windows did not restrict where this program loads its libraries from.");
  }
  return IsWindowProgram() ? WinMainCRTStartup() : mainCRTStartup();
}
