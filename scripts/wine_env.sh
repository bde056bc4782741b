# Sourced by the scripts that run Windows programs under Wine.
#
# use_wine PREFIX: Wine with the prefix PREFIX, made on first use, in which every window is
# one that Wine hides at once (without a window manager it otherwise waits about 2 s for
# one). Wine says nothing of itself, installs no browser or .NET engine, sees no proxy and
# writes no menu entries or file types into the user's desktop: what it makes of those
# stays inside the prefix.
# stop_wine: ends Wine's server for the prefix and removes the folder it kept its socket in,
# which Wine leaves behind.
wine=/usr/lib/wine/wine64

use_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
  export XDG_CONFIG_HOME=$1/desktop/config XDG_DATA_HOME=$1/desktop/data
  unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy no_proxy NO_PROXY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    timeout 300 "$wine" wineboot --init >/dev/null 2>&1
  fi
  timeout 60 "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

stop_wine() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  timeout 30 /usr/lib/wine/wineserver64 -k 2>/dev/null || true
  # The folder is TMPDIR/wine-*/server-DEVICE-INODE, named after the prefix's folder.
  local server folder
  server=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")") || return 0
  for folder in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
    [ -d "$folder" ] || continue
    rm -rf "$folder"
    rmdir "$(dirname "$folder")" 2>/dev/null || true
  done
}
