#!/usr/bin/env bash
# Draws the application icon: a microphone on a dark rounded tile with a purple-to-blue glow.
# Writes icon.png (256x256 RGBA, compiled into the program) and the installed theme icons,
# data/icons/hicolor/<N>x<N>/apps/com.sonorix.app.png for N from 16 to 512: 256 and 512 are
# drawn at their size, the smaller ones scaled down from 512. Needs ImageMagick.
# Usage: assets/make-icon.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
icons="$here/../data/icons/hicolor"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# draw SCALE OUTPUT: the 256-pixel design drawn at SCALE times its size.
draw() {
  local k="$1" out="$2" size=$((256 * $1))
  s() { echo $(($1 * k)); }  # scales one coordinate
  # Tile: near-black rounded square with a thin light border.
  convert -size ${size}x${size} xc:none -fill '#0d0d12' -stroke '#ffffff26' -strokewidth "$(s 3)" \
    -draw "roundrectangle $(s 8),$(s 8) $((size - 1 - $(s 8))),$((size - 1 - $(s 8))) $(s 56),$(s 56)" \
    "$work/tile.png"
  # Glyph mask (white on black): a cradle (the lower half of a ring), capsule, stem and foot.
  convert -size ${size}x${size} xc:black -stroke none \
    -fill white -draw "circle $(s 128),$(s 118) $(s 128),$(s 177)" \
    -fill black -draw "circle $(s 128),$(s 118) $(s 128),$(s 163)" \
    -draw "rectangle 0,0 $((size - 1)),$(s 118)" \
    -fill white -draw "roundrectangle $(s 100),$(s 44) $(s 156),$(s 150) $(s 28),$(s 28)" \
    -draw "rectangle $(s 121),$(s 176) $(s 135),$(s 202)" \
    -draw "roundrectangle $(s 92),$(s 196) $(s 164),$(s 210) $(s 7),$(s 7)" "$work/mask.png"
  # Vertical gradient for the glyph, blue at the top to purple at the foot.
  convert -size ${size}x${size} gradient:'#60a5fa'-'#a855f7' "$work/gradient.png"
  convert "$work/gradient.png" "$work/mask.png" -alpha off -compose copy_opacity -composite \
    "$work/glyph.png"
  # A soft glow under the glyph.
  convert "$work/glyph.png" -channel A -blur 0x$(s 10) -evaluate multiply 0.7 +channel "$work/glow.png"
  convert "$work/tile.png" "$work/glow.png" -composite "$work/glyph.png" -composite \
    -depth 8 -define png:color-type=6 -strip "$out"
}

draw 1 "$here/icon.png"
draw 2 "$work/512.png"
for n in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$icons/${n}x${n}/apps"
  case "$n" in
    256) cp "$here/icon.png" "$icons/${n}x${n}/apps/com.sonorix.app.png" ;;
    512) cp "$work/512.png" "$icons/${n}x${n}/apps/com.sonorix.app.png" ;;
    *) convert "$work/512.png" -filter Lanczos -resize ${n}x${n} -depth 8 -define png:color-type=6 \
         -strip "$icons/${n}x${n}/apps/com.sonorix.app.png" ;;
  esac
done
echo "make-icon: wrote icon.png and data/icons/hicolor"
