import { useEffect, useState } from "react";
import { CoreCommand, invoke } from "../bridge";

/** The desktop backends in force, as the core chose them at start. */
export interface DesktopSession {
  windowSystem: "x11" | "wayland";
  /** "sway", "hyprland", "gnome", "kde", or another name the session gives; may be empty. */
  desktop: string;
  /**
   * "grab": Sonorix holds the hotkey; "desktop-binding": the desktop's key bindings run it;
   * "portal": the desktop holds it for Sonorix through its portal; "sway-ipc": Sonorix binds it
   * in sway while it runs.
   */
  hotkeys: "grab" | "desktop-binding" | "portal" | "sway-ipc";
  description: string;
  limits: string[];
}

let session: Promise<DesktopSession | null> | null = null;

/** Asks the core once; null when it cannot say. */
export function desktopSession(): Promise<DesktopSession | null> {
  session ??= invoke<DesktopSession>(CoreCommand.getDesktopSession).catch((error: unknown) => {
    console.error("Failed to read the desktop session:", error);
    return null;
  });
  return session;
}

/** The desktop session for a component: null until the core has answered, or when it cannot. */
export function useDesktopSession(): DesktopSession | null {
  const [found, setFound] = useState<DesktopSession | null>(null);
  useEffect(() => {
    let current = true;
    void desktopSession().then((answer) => current && setFound(answer));
    return () => {
      current = false;
    };
  }, []);
  return found;
}

/** What to bind, and where, on a desktop that runs Sonorix's control commands from its keys. */
export interface BindingGuide {
  /** Where the lines go, one sentence. */
  where: string;
  /** The lines or values to enter, each shown on its own line. */
  lines: string[];
  /** Whether releasing the key is reported, so holding to talk works. */
  reportsRelease: boolean;
  /** GNOME: the keys in its notation, for Sonorix to add the shortcut itself. */
  gnomeBinding?: string;
}

const parts = (hotkey: string) => {
  const names = hotkey.split("+");
  return { modifiers: names.slice(0, -1), key: names[names.length - 1] ?? "" };
};

/** A key as xkb names it: "space", "Escape", "F9", "d". */
function xkbKey(key: string): string {
  const named: Record<string, string> = {
    Space: "space",
    Enter: "Return",
    Backspace: "BackSpace",
    PageUp: "Prior",
    PageDown: "Next",
    PrintScreen: "Print",
  };
  if (named[key]) return named[key];
  return key.length === 1 ? key.toLowerCase() : key;
}

function swayKeys(hotkey: string): string {
  const { modifiers, key } = parts(hotkey);
  const mods = modifiers.map((m) => (m === "Super" ? "Mod4" : m));
  return [...mods, xkbKey(key)].join("+");
}

function hyprlandKeys(hotkey: string): [string, string] {
  const { modifiers, key } = parts(hotkey);
  const mods = modifiers.map((m) => (m === "Ctrl" ? "CTRL" : m.toUpperCase())).join(" ");
  return [mods, xkbKey(key)];
}

function gnomeKeys(hotkey: string): string {
  const { modifiers, key } = parts(hotkey);
  const mods = modifiers.map((m) => `<${m === "Ctrl" ? "Control" : m}>`).join("");
  return mods + xkbKey(key);
}

/** The binding for the hotkey on this desktop (`hotkey` as the core writes it: "Ctrl+Space"). */
export function bindingGuide(desktop: string, hotkey: string): BindingGuide {
  switch (desktop) {
    case "sway": {
      const keys = swayKeys(hotkey);
      return {
        where:
          "Add these lines to your sway configuration (~/.config/sway/config) and reload sway:",
        lines: [
          `bindsym --no-repeat ${keys} exec sonorix --press`,
          `bindsym --release ${keys} exec sonorix --release`,
        ],
        reportsRelease: true,
      };
    }
    case "hyprland": {
      const [mods, key] = hyprlandKeys(hotkey);
      return {
        where: "Add these lines to your Hyprland configuration (~/.config/hypr/hyprland.conf):",
        lines: [
          `bind = ${mods}, ${key}, exec, sonorix --press`,
          `bindr = ${mods}, ${key}, exec, sonorix --release`,
        ],
        reportsRelease: true,
      };
    }
    case "gnome": {
      const keys = gnomeKeys(hotkey);
      return {
        where:
          "In Settings → Keyboard → Keyboard Shortcuts → Custom Shortcuts, add a shortcut with this command and keys:",
        lines: ["sonorix --toggle", keys],
        reportsRelease: false,
        gnomeBinding: keys,
      };
    }
    case "kde":
      return {
        where: "In System Settings → Shortcuts, add a command with this line and give it the keys:",
        lines: ["sonorix --toggle", hotkey],
        reportsRelease: false,
      };
    default:
      return {
        where: "In your desktop's keyboard settings, bind the keys to this command:",
        lines: ["sonorix --toggle", hotkey],
        reportsRelease: false,
      };
  }
}

/** Adds the GNOME shortcut for the user; resolves with null, or the reason it could not. */
export async function addGnomeShortcut(binding: string): Promise<string | null> {
  try {
    await invoke(CoreCommand.addDesktopShortcut, { binding });
    return null;
  } catch (error) {
    return typeof error === "string" ? error : String(error);
  }
}
