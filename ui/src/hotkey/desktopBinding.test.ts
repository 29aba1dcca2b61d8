import { describe, expect, it } from "vitest";
import { bindingGuide } from "./desktopBinding";

describe("bindingGuide", () => {
  it.each([
    [
      "sway",
      "Ctrl+Space",
      [
        "bindsym --no-repeat Ctrl+space exec sonorix --press",
        "bindsym --release Ctrl+space exec sonorix --release",
      ],
      true,
    ],
    [
      "sway",
      "Ctrl+Super+F9",
      [
        "bindsym --no-repeat Ctrl+Mod4+F9 exec sonorix --press",
        "bindsym --release Ctrl+Mod4+F9 exec sonorix --release",
      ],
      true,
    ],
    [
      "hyprland",
      "Ctrl+Alt+D",
      ["bind = CTRL ALT, d, exec, sonorix --press", "bindr = CTRL ALT, d, exec, sonorix --release"],
      true,
    ],
    ["gnome", "Ctrl+Space", ["sonorix --toggle", "<Control>space"], false],
    ["gnome", "Ctrl+Shift+Enter", ["sonorix --toggle", "<Control><Shift>Return"], false],
    ["kde", "Ctrl+Space", ["sonorix --toggle", "Ctrl+Space"], false],
    ["", "Alt+PageUp", ["sonorix --toggle", "Alt+PageUp"], false],
  ])("%s binds %s", (desktop, hotkey, lines, reportsRelease) => {
    const guide = bindingGuide(desktop, hotkey);
    expect(guide.lines).toEqual(lines);
    expect(guide.reportsRelease).toBe(reportsRelease);
    expect(guide.where).toMatch(/:$/);
  });
});
