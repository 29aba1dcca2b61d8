#!/usr/bin/env bash
# Draws the application icon: a microphone on a dark rounded tile with a purple-to-blue glow.
# 256x256 RGBA PNG. Needs ImageMagick. Usage: assets/make-icon.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

size=256
# Tile: near-black rounded square with a thin light border.
convert -size ${size}x${size} xc:none -fill '#0d0d12' -stroke '#ffffff26' -strokewidth 3 \
  -draw "roundrectangle 8,8 247,247 56,56" "$work/tile.png"
# Glyph mask (white on black): a cradle (the lower half of a ring), capsule, stem and foot.
convert -size ${size}x${size} xc:black -stroke none \
  -fill white -draw "circle 128,118 128,177" \
  -fill black -draw "circle 128,118 128,163" -draw "rectangle 0,0 255,118" \
  -fill white -draw "roundrectangle 100,44 156,150 28,28" \
  -draw "rectangle 121,176 135,202" -draw "roundrectangle 92,196 164,210 7,7" "$work/mask.png"
# Vertical gradient for the glyph, blue at the top to purple at the foot.
convert -size ${size}x${size} gradient:'#60a5fa'-'#a855f7' "$work/gradient.png"
convert "$work/gradient.png" "$work/mask.png" -alpha off -compose copy_opacity -composite \
  "$work/glyph.png"
# A soft glow under the glyph.
convert "$work/glyph.png" -channel A -blur 0x10 -evaluate multiply 0.7 +channel "$work/glow.png"
convert "$work/tile.png" "$work/glow.png" -composite "$work/glyph.png" -composite \
  -depth 8 -define png:color-type=6 -strip "$here/icon.png"
echo "make-icon: wrote icon.png"
