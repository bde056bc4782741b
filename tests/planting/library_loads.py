#!/usr/bin/env python3
"""Which libraries a Windows program loads, and from where (used by planting.sh).

library_loads.py check-imports PROGRAM: fails unless the program imports at load time only
KnownDLLs and common controls, which its manifest binds side by side (everything else is
delay-loaded from the system folder).

library_loads.py to-plant TRACE PROGRAM [EXTRA...]: the library names worth planting beside
the program, from a Wine trace of a normal run of it (WINEDEBUG=+pid,+loaddll,+relay with
RelayInclude naming SetDefaultDllDirectories, see planting.sh), one a line. Also checks the
trace: the program's first call, before any library is loaded, is
SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); else it says so and exits with 1.

The names: every library the program's process loaded, and EXTRA (names an attacker would
try), less
- Windows' KnownDLLs, which Windows always takes from its own section of the system folder
  (Wine does not: planted under those names, they would test Wine's loader, not the program);
- what Wine's loader brought in before the program's entry that the program does not import
  itself (the program's own imports are read from its import table): on Windows those are the
  KnownDLLs' own dependencies, in the same section; under Wine, its builtins' dependencies
  (version, zlib1 ...), searched for in the program's folder too, which no entry point can
  prevent and Windows does not do;
- what Wine's own libraries load through their delay-load imports (between a relayed call of
  ntdll.LdrResolveDelayLoadedAPI and its return), which Wine 8 resolves with the ordinary
  search order whatever the process's default directories are (its crypt32 took cryptnet,
  its imagehlp dbghelp from beside the program); Windows' ntdll keeps to those directories.
"""
import re
import subprocess
import sys

# HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs on Windows 10 and 11, and
# ntdll, which the kernel maps into every process.
KNOWN_DLLS = {
    "advapi32", "clbcatq", "combase", "comdlg32", "coml2", "difxapi", "gdi32", "gdiplus",
    "imagehlp", "imm32", "kernel32", "msctf", "msvcrt", "normaliz", "nsi", "ole32", "oleaut32",
    "psapi", "rpcrt4", "sechost", "setupapi", "shcore", "shell32", "shlwapi", "user32",
    "wldap32", "ws2_32", "ntdll",
}

LOADED = re.compile(r'^([0-9a-f]+):[0-9a-f]+:trace:loaddll:\w+ Loaded L"(?:.*\\)?([^"\\]+)"', re.I)
STARTED = re.compile(r"^([0-9a-f]+):[0-9a-f]+:Starting thread proc")
DELAY_CALL = re.compile(r"^([0-9a-f]+:[0-9a-f]+):(Call|Ret)  ?ntdll\.LdrResolveDelayLoadedAPI\(")
FIRST_CALL = re.compile(r"^([0-9a-f]+):[0-9a-f]+:Call KERNEL32\.SetDefaultDllDirectories\(00000800\)")


def imports(program):
    table = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], check=True,
                           capture_output=True, text=True).stdout
    return {m.lower().removesuffix(".dll") for m in re.findall(r"DLL Name: (\S+)", table)}


def check_imports(program):
    name = program.replace("\\", "/").rsplit("/", 1)[-1]
    imported = imports(program)
    if not imported:
        sys.exit(f"{program}: no import table read")
    others = sorted(imported - KNOWN_DLLS - {"comctl32"})
    if others:
        sys.exit(f"{name} imports {', '.join(others)} at load time, which Windows looks for beside the program")


def to_plant(trace, program, extra):
    name = program.replace("\\", "/").rsplit("/", 1)[-1].lower()
    lines = open(trace, encoding="utf-8", errors="replace").read().splitlines()
    pid = next((m.group(1) for m in map(LOADED.match, lines) if m and m.group(2).lower() == name), None)
    if pid is None:
        sys.exit(f"{trace}: {name} was never loaded")

    before_entry, after_entry, wine_delay_loads = set(), set(), set()
    resolving = {}  # thread: depth of Wine's delay-load resolution
    state = "loading"  # then "started" (entry reached), then "restricted" (first call seen)
    for line in lines:
        if not line.startswith(pid + ":"):
            continue
        loaded, delay = LOADED.match(line), DELAY_CALL.match(line)
        if delay:
            thread = delay.group(1)
            resolving[thread] = resolving.get(thread, 0) + (1 if delay.group(2) == "Call" else -1)
        elif loaded:
            library = loaded.group(2).lower()
            if not library.endswith(".dll"):
                continue  # the program itself, Wine's drivers
            if state == "started":
                sys.exit(f"{name} loaded {library} before restricting where libraries come from")
            thread = line.split(":trace:", 1)[0]
            if resolving.get(thread, 0) > 0:
                wine_delay_loads.add(library.removesuffix(".dll"))
            (before_entry if state == "loading" else after_entry).add(library.removesuffix(".dll"))
        elif STARTED.match(line) and state == "loading":
            state = "started"
        elif FIRST_CALL.match(line) and state == "started":
            state = "restricted"
        elif state == "started" and ":Call " in line and not delay:
            sys.exit(f"{name}: the first call was not SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32): {line}")
    if state != "restricted":
        sys.exit(f"{name} never called SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) first")

    own = imports(program)
    wine_dependencies = before_entry - own
    names = (before_entry | after_entry | {e.lower() for e in extra}) - KNOWN_DLLS - wine_dependencies - wine_delay_loads
    print("\n".join(sorted(names)))


if __name__ == "__main__":
    if sys.argv[1:2] == ["check-imports"] and len(sys.argv) == 3:
        check_imports(sys.argv[2])
    elif sys.argv[1:2] == ["to-plant"] and len(sys.argv) >= 4:
        to_plant(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        sys.exit(__doc__)
