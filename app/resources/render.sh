#!/bin/sh
# Renders the program's pictures from their SVG sources (needs rsvg-convert,
# Debian package librsvg2-bin). The PNGs are kept in the repository, so a build
# never needs this; run it after changing a drawing.
set -eu
cd "$(dirname "$0")"

# Draws $1 at $2 x $2 pixels into $3 as 8-bit RGBA, not interlaced.
render() {
  rsvg-convert --format=png --width="$2" --height="$2" --keep-aspect-ratio "$1" --output="$3"
}

render update.svg 48 update.png

# The icon's smallest sizes have drawings of their own, fitted to the pixel grid.
mkdir -p icons
for size in 128 96 72 64 48 32; do
  render updater-icon.svg "$size" "icons/updater-$size.png"
done
render updater-icon-24.svg 24 icons/updater-24.png
render updater-icon-16.svg 16 icons/updater-16.png
