# The GNOME kind of the test desktop, sourced by scripts/headless-session: real GNOME Shell 43,
# headless on a 1280×800 virtual monitor, with XWayland, the media-keys daemon that runs custom
# keyboard shortcuts and the desktop portal with GNOME's backends, as a GNOME login has them.
#
# Exported for the commands that run inside:
#   WAYLAND_DISPLAY, DISPLAY, XAUTHORITY  GNOME Shell's Wayland socket and its XWayland
#   XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
#   DBUS_SYSTEM_BUS_ADDRESS  a private bus in the system bus's place (the Shell aborts without one)
#   SONORIX_INJECT_KEYS      keys as a keyboard sends them, with wtype's arguments (-M/-m MOD,
#                            -k KEY, -P/-p KEY, -s MS, -d MS, text), through GNOME's own remote
#                            desktop: GNOME repeats held keys and runs custom shortcuts for them
#   SONORIX_SCREENSHOT FILE  the whole screen as a PNG, taken by GNOME Shell
#   SONORIX_ANSWER_CONSENT share|cancel
#                            answers the portal's "Remote desktop" dialog with the keyboard, as a
#                            user would; call it once the dialog has the focus (the window behind
#                            it reports the focus gone)
#   SONORIX_GNOME_HELPER     the socket of the helper behind these three, which holds GNOME's
#                            remote-desktop session for the whole session: the seat has a
#                            keyboard only while one exists (scripts/sessions/gnome_desktop.py)
#
# Variables from headless-session: session, root, here, pids; functions wait_for and
# xwayland_display_of.
# shellcheck shell=bash disable=SC2154

# GNOME's portal backends, as a GNOME install has them. Not gnome-keyring's: the portal would
# start a locked keyring through the bus before headless-session starts the unlocked one.
for portal in gnome.portal gtk.portal gnome-shell.portal; do
  [ ! -f "/usr/share/xdg-desktop-portal/portals/$portal" ] ||
    cp "/usr/share/xdg-desktop-portal/portals/$portal" "$session/portals/"
done

# No notification banners over the windows in the screenshots ("Logged in as a privileged
# user" when run as root, "Screen Lock disabled").
gsettings set org.gnome.desktop.notifications show-banners false

# A private bus where the system bus would be: GNOME Shell aborts without one, and only warns
# when logind, polkit and accounts are not on it.
env -u DISPLAY dbus-daemon --session --address="unix:path=$XDG_RUNTIME_DIR/system-bus" --nofork \
  --nopidfile >"$session/logs/system-bus.log" 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/system-bus"
wait_for "the system bus" dbus-send --bus="$DBUS_SYSTEM_BUS_ADDRESS" --print-reply \
  --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetId

export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
gnome-shell --wayland --headless --virtual-monitor 1280x800 --wayland-display=wayland-gnome \
  >"$session/logs/gnome-shell.log" 2>&1 &
pids+=($!)
shell_pid=$!
wait_for "GNOME Shell" grep -q "GNOME Shell started" "$session/logs/gnome-shell.log"
export WAYLAND_DISPLAY=wayland-gnome

# XWayland: its cookie is in the runtime folder.
wait_for "XWayland" xwayland_display_of "$shell_pid"
DISPLAY="$(xwayland_display_of "$shell_pid")"
cookies=("$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*)
export DISPLAY XAUTHORITY="${cookies[0]}"
wait_for "XWayland" xdpyinfo
# What a login hands to the programs the session bus starts (xdg-desktop-portal-gtk, dconf).
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY XDG_SESSION_TYPE \
  XDG_CURRENT_DESKTOP DBUS_SYSTEM_BUS_ADDRESS

# The keyboard, the screenshots and the answers to the consent dialog.
export SONORIX_GNOME_HELPER="$session/gnome-helper.sock"
/usr/bin/python3 "$here/sessions/gnome_desktop.py" serve "$SONORIX_GNOME_HELPER" \
  >"$session/logs/gnome-helper.log" 2>&1 &
pids+=($!)
wait_for "the GNOME helper" test -S "$SONORIX_GNOME_HELPER"
mkdir -p "$session/bin"
for command in keys screenshot consent; do
  printf '#!/bin/sh\nexec /usr/bin/python3 "%s" %s "$@"\n' "$here/sessions/gnome_desktop.py" "$command" \
    >"$session/bin/gnome-$command"
  chmod +x "$session/bin/gnome-$command"
done
export SONORIX_INJECT_KEYS="$session/bin/gnome-keys" SONORIX_SCREENSHOT="$session/bin/gnome-screenshot"
export SONORIX_ANSWER_CONSENT="$session/bin/gnome-consent"

# The Shell starts in the overview: one Escape leaves it, as at a login.
overview_left() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive | grep -q false
}
"$SONORIX_INJECT_KEYS" -k Escape
wait_for "the desktop (out of the overview)" overview_left

# Custom keyboard shortcuts run only while the media-keys daemon does.
/usr/libexec/gsd-media-keys >"$session/logs/gsd-media-keys.log" 2>&1 &
pids+=($!)
wait_for "gsd-media-keys" bash -c "dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner string:org.gnome.SettingsDaemon.MediaKeys | grep -q 'boolean true'"

# The desktop portal with GNOME's backend (the consent dialogs are its windows).
/usr/libexec/xdg-desktop-portal-gnome >"$session/logs/portal-gnome.log" 2>&1 &
pids+=($!)
wait_for "xdg-desktop-portal-gnome" bash -c "dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.impl.portal.desktop.gnome | grep -q 'boolean true'"
/usr/libexec/xdg-desktop-portal >"$session/logs/portal.log" 2>&1 &
pids+=($!)
wait_for "xdg-desktop-portal" bash -c "dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.portal.Desktop | grep -q 'boolean true'"
