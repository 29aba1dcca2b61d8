# Checks an installed Sonorix tree: check_installed_tree ROOT PREFIX
#   ROOT    the folder the files were put in (a staging folder, or an unpacked package)
#   PREFIX  the prefix the tree was made for (/usr/local, /usr); the desktop entry starts
#           PREFIX/bin/sonorix
# Sourced by the package tests; needs fail() and $here (this folder).

check_installed_tree() {
  local root="$1" prefix="$2"
  local tree="$root$prefix"

  # Exactly the expected files, nothing more.
  local actual
  actual=$(cd "$tree" && find . -type f -o -type l | sed 's|^\./||' | sort)
  diff <(sort "$here/installed_files.txt") <(echo "$actual") >&2 \
    || fail "installed files differ from installed_files.txt (< expected, > installed)"
  [ -x "$tree/bin/sonorix" ] || fail "bin/sonorix is not executable"
  [ -x "$tree/libexec/sonorix/sonorix-app" ] || fail "libexec/sonorix/sonorix-app is not executable"
  [ -x "$tree/libexec/sonorix/sonorix-http" ] || fail "libexec/sonorix/sonorix-http is not executable"

  # Every theme icon is a square PNG of its folder's size.
  local icon size width height
  for icon in "$tree"/share/icons/hicolor/*/apps/com.sonorix.app.png; do
    size=$(basename "$(dirname "$(dirname "$icon")")")
    [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$icon is no PNG"
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
      awk '{ print $1*16777216 + $2*65536 + $3*256 + $4, $5*16777216 + $6*65536 + $7*256 + $8 }')
    [ "${width}x${height}" = "$size" ] || fail "$icon is ${width}x${height}, expected $size"
  done

  # Both entries pass the freedesktop validators.
  local desktop="$tree/share/applications/com.sonorix.app.desktop"
  local metainfo="$tree/share/metainfo/com.sonorix.app.metainfo.xml"
  local output
  output=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $output"
  [ -z "$output" ] || fail "desktop-file-validate warns: $output"
  output=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) \
    || fail "appstreamcli validate: $output"

  # The entry starts the installed program and names the installed icon; the metainfo launches
  # that entry.
  local key
  for key in "Exec=$prefix/bin/sonorix" "Icon=com.sonorix.app" "Name=Sonorix" \
    "GenericName=Dictation" "Categories=Utility;Accessibility;" "StartupNotify=false" \
    "X-GNOME-SingleWindow=true"; do
    grep -qxF "$key" "$desktop" || fail "desktop entry lacks $key"
  done
  grep -q '^Comment=.' "$desktop" || fail "desktop entry lacks a Comment"
  grep -q '^Keywords=.*;$' "$desktop" || fail "desktop entry lacks Keywords"
  grep -qF '<launchable type="desktop-id">com.sonorix.app.desktop</launchable>' "$metainfo" \
    || fail "metainfo does not launch com.sonorix.app.desktop"
  grep -qF '<id>com.sonorix.app</id>' "$metainfo" || fail "metainfo id is not com.sonorix.app"
  gzip -t "$tree/share/man/man1/sonorix.1.gz" || fail "manual page is not gzip"

  # The metainfo's screenshots are the README's pictures, made by the end-to-end suite.
  local picture
  for picture in $(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
    [ -f "$here/../../docs/screenshots/$picture" ] || fail "metainfo shows $picture, not in docs/screenshots"
  done
  grep -q '<image>' "$metainfo" || fail "metainfo has no screenshots"
}
