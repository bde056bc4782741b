#!/usr/bin/env bash
# on_own_display.sh DPI COMMAND...: runs COMMAND on an X server of its own whose text
# resolution is DPI pixels per inch. GTK 3 takes it from the desktop's settings (Xft/DPI),
# else from the Xft.dpi resource, as set here (what `xrdb` does), else 96; never from the X
# server's own figure.
set -euo pipefail
dpi=$1
shift
source "$(dirname "$0")/../../scripts/private_site.sh"
trap stop_background EXIT
unset DISPLAY
start_display
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi: $dpi"
"$@"
