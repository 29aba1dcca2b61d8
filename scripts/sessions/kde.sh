# The KDE Plasma kind of the test desktop, sourced by scripts/headless-session: real KWin 5.27 as
# a Wayland compositor with XWayland, its global shortcuts (kglobalaccel runs inside KWin) and the
# desktop portal with KDE's backend, as a Plasma login has them. KWin draws its 1280×800 output
# into a window of a private Xvfb, where screenshots are taken: headless (--virtual) it paints
# without OpenGL and has no screenshot interface.
#
# Exported for the commands that run inside:
#   WAYLAND_DISPLAY, DISPLAY  KWin's Wayland socket and its XWayland (which needs no cookie)
#   XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
#   SONORIX_INJECT_KEYS       keys as a keyboard sends them, with wtype's arguments (-M/-m MOD,
#                             -k KEY, -P/-p KEY, -s MS), through KWin's fake input
#                             (tests/support/kwin_fake_keyboard.c)
#   SONORIX_SCREENSHOT FILE   the whole screen as a PNG
#   SONORIX_KDE_XVFB          the private X display KWin draws into
#
# Variables from headless-session: session, root, here, pids; functions wait_for and
# xwayland_display_of.
# shellcheck shell=bash disable=SC2154  # session and root come from headless-session

# KDE's portal backend only, as a Plasma install has it.
cp /usr/share/xdg-desktop-portal/portals/kde.portal "$session/portals/"
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
mkdir -p "$session/bin" "$XDG_DATA_HOME/applications"

# The keyboard: a small client of KWin's fake-input protocol, which KWin offers only to the
# programs that a .desktop file names with the interface. KWin reads those files when it starts.
protocol=/usr/share/plasma-wayland-protocols/fake-input.xml
wayland-scanner client-header "$protocol" "$session/bin/fake-input-client-protocol.h"
wayland-scanner private-code "$protocol" "$session/bin/fake-input-protocol.c"
# shellcheck disable=SC2046  # pkg-config's flags are separate words
gcc -std=c11 -O2 -Wall -Wextra -Wpedantic -Werror -I"$session/bin" \
  -o "$session/bin/kwin-fake-keyboard" "$root/tests/support/kwin_fake_keyboard.c" \
  "$session/bin/fake-input-protocol.c" $(pkg-config --cflags --libs wayland-client xkbcommon)
cat >"$XDG_DATA_HOME/applications/sonorix-test-keyboard.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Sonorix test keyboard
Exec=$session/bin/kwin-fake-keyboard
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
DESKTOP

# The X server KWin draws into; it picks a free display number itself.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$session/kde-xvfb-display" \
  >"$session/logs/kde-xvfb.log" 2>&1 &
pids+=($!)
wait_for "Xvfb" grep -q '[0-9]' "$session/kde-xvfb-display"
SONORIX_KDE_XVFB=":$(tr -dc '0-9' <"$session/kde-xvfb-display")"
export SONORIX_KDE_XVFB
wait_for "Xvfb" env DISPLAY="$SONORIX_KDE_XVFB" xdpyinfo

# The packaged kwin_wayland carries a file capability that a container may refuse to execute;
# a copy has none. Its Qt platform plugin works only in a program named kwin_wayland.
cp /usr/bin/kwin_wayland "$session/bin/kwin_wayland"
"$session/bin/kwin_wayland" --x11-display "$SONORIX_KDE_XVFB" --width 1280 --height 800 \
  --xwayland --no-lockscreen --socket wayland-kde >"$session/logs/kwin.log" 2>&1 &
pids+=($!)
kwin_pid=$!
wait_for "KWin" test -S "$XDG_RUNTIME_DIR/wayland-kde"
export WAYLAND_DISPLAY=wayland-kde

wait_for "XWayland" xwayland_display_of "$kwin_pid"
DISPLAY="$(xwayland_display_of "$kwin_pid")"
export DISPLAY
wait_for "XWayland" xdpyinfo

export SONORIX_INJECT_KEYS="$session/bin/kwin-fake-keyboard"
# shellcheck disable=SC2016  # "$1" is the screenshot command's own argument
printf '#!/bin/sh\nexec import -display %s -window root "$1"\n' "$SONORIX_KDE_XVFB" \
  >"$session/bin/kde-screenshot"
chmod +x "$session/bin/kde-screenshot"
export SONORIX_SCREENSHOT="$session/bin/kde-screenshot"
wait_for "KWin's fake input" "$SONORIX_INJECT_KEYS" -s 0

# Programs the session bus starts on demand see the desktop, as Plasma's start-up tells the bus.
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP \
  KDE_FULL_SESSION KDE_SESSION_VERSION

# The desktop portal with KDE's backend, a Wayland client of KWin as in Plasma (its keys go
# through KWin's fake input, which needs Qt's Wayland platform: qtwayland5). Where the backend
# lives depends on the architecture; its D-Bus service file says.
services=/usr/share/dbus-1/services
portal_kde="$(sed -n 's/^Exec=//p' "$services/org.freedesktop.impl.portal.desktop.kde.service")"
bus_has() {  # bus_has NAME: whether NAME has an owner on the session bus
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}
QT_QPA_PLATFORM=wayland "$portal_kde" >"$session/logs/portal-kde.log" 2>&1 &
pids+=($!)
wait_for "xdg-desktop-portal-kde" bus_has org.freedesktop.impl.portal.desktop.kde
/usr/libexec/xdg-desktop-portal >"$session/logs/portal.log" 2>&1 &
pids+=($!)
wait_for "xdg-desktop-portal" bus_has org.freedesktop.portal.Desktop
