#!/usr/bin/env bash
# Renders every icon file of the program from app/icons/icon.svg. The results are committed;
# run this again after changing the artwork. Needs rsvg-convert (librsvg2-bin), png2icns
# (icnsutils) and python3.
#
#   app/icons/32x32.png, 128x128.png, 128x128@2x.png   the packaging set (32, 128 and 256 px)
#   app/icons/icon.icns                                  16, 32, 48, 128, 256 and 512 px
#   app/icons/icon.ico                                   16, 24, 32, 48, 64 and 256 px, each a PNG
#   app/icons/hicolor/NxN/apps/com.quillmarch.studio.png  the desktop's icon theme, with scalable/
set -euo pipefail
cd "$(dirname "$0")/../app/icons"

name=com.quillmarch.studio
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { # size output
  rsvg-convert --width "$1" --height "$1" --keep-aspect-ratio --format png icon.svg --output "$2"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png

png2icns "$work/icon.icns" "$work/16.png" "$work/32.png" "$work/48.png" "$work/128.png" \
  "$work/256.png" "$work/512.png" >/dev/null
mv "$work/icon.icns" icon.icns

# An ICO file whose images are all stored as PNG (ImageMagick would store the small ones as
# bitmaps): the 6-byte header, one 16-byte entry per image, then the PNG data in order.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
sizes = [16, 24, 32, 48, 64, 256]
images = [open(f"{work}/{s}.png", "rb").read() for s in sizes]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, data in zip(sizes, images):
    side = 0 if size == 256 else size  # 0 stands for 256
    out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open("icon.ico", "wb").write(out + b"".join(images))
PY

rm -rf hicolor
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  cp "$work/$size.png" "hicolor/${size}x${size}/apps/$name.png"
done
mkdir -p hicolor/scalable/apps
cp icon.svg "hicolor/scalable/apps/$name.svg"
