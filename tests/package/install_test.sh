#!/usr/bin/env bash
# `cmake --install` into a staging folder (DESTDIR): the executable, the desktop entry, the
# metainfo and the icons land where a desktop looks for them, and both entries validate.
# Usage: install_test.sh BUILD-DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$here/check_installed_tree.sh"

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
DESTDIR="$stage" cmake --install "$build" >/dev/null
outside=$(find "$stage" -type f ! -path "$stage$prefix/*")
[ -z "$outside" ] || fail "installed outside $prefix: $outside"
check_installed_tree "$stage" "$prefix"
echo "installed into $stage$prefix: files and validators fine"
