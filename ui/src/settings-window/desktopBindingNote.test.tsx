import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { settle, setupSettings } from "../test/helpers";
import { ActivationHotkeyBox } from "./ActivationHotkeyBox";
import { DesktopBindingNote } from "./DesktopBindingNote";

const LIMIT = "This desktop does not let Sonorix paste into Wayland programs: …";
const GNOME = {
  windowSystem: "x11",
  desktop: "gnome",
  hotkeys: "desktop-binding",
  description: "windows: X11; hotkeys: desktop key bindings",
  limits: [LIMIT],
};

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});

async function mount(stored: Record<string, unknown>, addShortcut: (args: object) => unknown) {
  const env = await setupSettings({ stored });
  env.bridge.on("get_desktop_session", () => GNOME).on("add_desktop_shortcut", addShortcut);
  render(<DesktopBindingNote settings={env.settings} />);
  await act(settle);
  return env;
}

describe("DesktopBindingNote on GNOME", () => {
  it("shows the command and keys, and adds the shortcut", async () => {
    const added = vi.fn(() => null);
    await mount({ hotkey: "Ctrl+Alt+D", hotkeyMode: "hold" }, added);
    expect(screen.getByText(/sonorix --toggle/).textContent).toBe(
      "sonorix --toggle\n<Control><Alt>d",
    );
    expect(screen.getByText(LIMIT)).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Add the Shortcut for Me" }));
    await act(settle);
    expect(added).toHaveBeenCalledWith({ binding: "<Control><Alt>d" });
    expect(screen.getByRole("status").textContent).toBe("Added to GNOME's keyboard shortcuts.");
  });

  it("keeps the mode toggle and says in one sentence that GNOME reports no release", async () => {
    const env = await setupSettings({ stored: { hotkey: "Ctrl+Space", hotkeyMode: "hold" } });
    env.bridge.on("get_desktop_session", () => GNOME);
    render(<ActivationHotkeyBox settings={env.settings} />);
    await act(settle);
    const hold = screen.getByRole("switch", { name: "Hold to talk" });
    expect(hold.getAttribute("aria-checked")).toBe("false");
    expect((hold as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getAllByText(/report no release/)).toHaveLength(1);
    expect(env.settings.getState().hotkeyMode).toBe("hold");
  });

  it("says why the shortcut could not be added", async () => {
    const reason = "GNOME's keyboard settings are not installed here: add the shortcut yourself";
    await mount({ hotkey: "Ctrl+Space" }, () => {
      throw reason;
    });
    expect(screen.queryByText(/keys are released/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Add the Shortcut for Me" }));
    await act(settle);
    expect(screen.getByRole("status").textContent).toBe(reason);
  });
});
