# Sourced by the Wine tests that run a program copied alone into a folder (tests/launch_win,
# tests/e2e): libraries planted beside it under the names of system libraries, to see that it
# loads none of them while it does its job. Needs wine_env.sh's use_wine first.
#
# check_imports PROGRAM: fails unless the program imports at load time only KnownDLLs and
#   common controls 6 (library_loads.py).
# tracing: the NAME=VALUE for a normal run whose Wine trace (its stderr) libraries_to_plant
#   reads.
# libraries_to_plant TRACE PROGRAM: the names to plant, one a line (library_loads.py).
# plant_libraries FOLDER RECORDING_LIBRARY NAME...: the recording library (built from
#   recording_library.c) beside the program under each name.
# planted_overrides NAME...: WINEDLLOVERRIDES that make Wine look for those libraries the way
#   Windows looks for one that is not a KnownDLL: a file on the search path first, then the
#   system's.
# check_nothing_loaded FOLDER: fails when any planted library was loaded.
#
# What only Windows shows: Wine keeps no KnownDLLs section and honours no DependentLoadFlags,
# so the KnownDLLs are never planted here; and the delay-load hook's LoadLibraryExA with
# LOAD_LIBRARY_SEARCH_SYSTEM32 is exercised here, but not Windows' own loader's handling of it.
planting_dir=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=scripts/wine_env.sh
source "$planting_dir/../../scripts/wine_env.sh"

# Names of the original attack and of libraries commonly planted beside programs.
planting_names="wininet wintrust crypt32 windowscodecs msimg32 version uxtheme dwmapi cryptbase
  cryptsp rsaenh bcrypt profapi userenv propsys secur32 sspicli winhttp urlmon iertutil dbghelp
  mswsock dnsapi iphlpapi netapi32 wtsapi32 winmm textshaping mpr"

check_imports() {
  python3 "$planting_dir/library_loads.py" check-imports "$1"
}

# The entry point's first call, and Wine's own delay-loads, show in the trace as relayed calls;
# only those functions are relayed, so the trace stays small.
tracing() {
  timeout 60 "$wine" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude \
    /d 'kernel32.SetDefaultDllDirectories;ntdll.LdrResolveDelayLoadedAPI' /f >/dev/null 2>&1
  echo WINEDEBUG=+pid,+loaddll,+relay
}

libraries_to_plant() {
  # shellcheck disable=SC2086
  python3 "$planting_dir/library_loads.py" to-plant "$1" "$2" $planting_names
}

plant_libraries() {
  local folder=$1 library=$2 name
  shift 2
  for name in "$@"; do cp "$library" "$folder/$name.dll"; done
}

planted_overrides() {
  local IFS=,
  echo "$WINEDLLOVERRIDES;$*=n,b"
}

check_nothing_loaded() {
  local marks
  marks=$(find "$1" -maxdepth 1 -name '*.loaded' -printf '%f ' | sed 's/\.loaded / /g')
  [ -z "$marks" ] || { echo "loaded from beside the program: $marks" >&2; return 1; }
}
