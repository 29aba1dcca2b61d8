#!/usr/bin/env bash
# The Debian package made by scripts/package: its control fields, its file list and its
# unpacked contents. Usage: deb_test.sh VERSION (the package's path in $SONORIX_DEB)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/check_installed_tree.sh"

deb="${SONORIX_DEB:-}"
[ -f "$deb" ] || fail "set SONORIX_DEB to the package made by scripts/package (got '$deb')"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sonorix ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version-1" ] || fail "Version: $(field Version), expected $version-1"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[ "$(field Priority)" = optional ] || fail "Priority: $(field Priority)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Homepage)" == https://* ]] || fail "Homepage: $(field Homepage)"
[[ "$(field Description)" == "Dictate into any program"*$'\n'" "* ]] \
  || fail "Description needs a synopsis and a long text: $(field Description)"
long_line=$(field Description | awk 'length($0) > 80')
[ -z "$long_line" ] || fail "Description lines longer than 80 characters: $long_line"

# Library dependencies come from the linked libraries, with versions from their symbols files.
depends="$(field Depends)"
names=$(echo "$depends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6 libglib2.0-0 libgtk-3-0 libwebkit2gtk-4.1-0 libsecret-1-0 \
  libpulse0 libcurl4 libx11-6 libxtst6 libdbusmenu-glib4; do
  grep -qxF "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done
! grep -q -- '-dev$' <<<"$names" || fail "Depends names a development package: $depends"
recommends="$(field Recommends)"
for wanted in "gnome-keyring |" "pulseaudio | pipewire-pulse" \
  fonts-noto-cjk; do
  [[ "$recommends" == *"$wanted"* ]] || fail "Recommends lacks '$wanted': $recommends"
done
# Every recommended package is one Debian knows (a misspelt name would be skipped silently).
for name in $(echo "$recommends" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//'); do
  apt-cache show "$name" >/dev/null 2>&1 || fail "Recommends names $name, which apt does not know"
done

# The file list: the installed tree under /usr, owned by root, nothing else.
listing=$(dpkg-deb -c "$deb")
files=$(echo "$listing" | awk '$1 !~ /^d/ { print $6 }' | sort)
diff <(sed 's|^|./usr/|' "$here/installed_files.txt" | sort) <(echo "$files") >&2 \
  || fail "package files differ from installed_files.txt under /usr (< expected, > packaged)"
echo "$listing" | awk '$2 != "root/root" { bad = 1; print } END { exit bad }' >&2 \
  || fail "files not owned by root/root"
echo "$listing" | grep -q '^-rwxr-xr-x .* \./usr/bin/sonorix$' || fail "/usr/bin/sonorix is not 0755"

# Unpacked: the same checks as an installation, and a stripped program.
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
check_installed_tree "$unpacked" /usr
if readelf -S "$unpacked/usr/bin/sonorix" | grep -q '\.debug_info'; then
  fail "/usr/bin/sonorix carries debug information"
fi

# lintian, when installed, finds no errors.
if command -v lintian >/dev/null; then
  output=$(lintian --fail-on error "$deb" 2>&1) || fail "lintian: $output"
fi
echo "package $deb: control fields, files and contents fine"
