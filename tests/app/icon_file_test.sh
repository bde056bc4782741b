#!/usr/bin/env bash
# icon_file_test.sh MAKE_ICON PICTURE...: the icon file built from the pictures, read back by
# ImageMagick, holds each picture in order, 32 bits a pixel, with the same pixels and alpha.
set -euo pipefail
make_icon=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$make_icon" "$work/updater.ico" "$@"

[ "$(identify "$work/updater.ico" | wc -l)" -eq $# ] || { echo "FAILED: not $# images"; exit 1; }
index=0
for picture in "$@"; do
  image="$work/updater.ico[$index]"
  depth=$(identify -format '%[bit-depth] %[channels]' "$image")
  [ "$depth" = "8 srgba" ] || { echo "FAILED: image $index is '$depth', not 8-bit RGBA"; exit 1; }
  # Pixels that differ in any channel, alpha included.
  differing=$(compare -metric AE "$image" "$picture" null: 2>&1) || true
  [ "$differing" = 0 ] || { echo "FAILED: image $index differs from $picture in $differing pixels"; exit 1; }
  index=$((index + 1))
done
echo "PASSED: $index images"
