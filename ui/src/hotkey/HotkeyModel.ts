import { CoreCommand, invoke } from "../bridge";
import type { SettingsModel } from "../settings";

export interface HotkeyProblem {
  /** The combination the user chose that is not held. */
  hotkey: string;
  /** The core's reason, e.g. "… already held by another program". */
  error: string;
}

export interface HotkeyState {
  /** The dictation hotkey the core holds now; null when none. */
  active: string | null;
  /** Set when the chosen hotkey could not be held. */
  problem: HotkeyProblem | null;
  /** A recorder is waiting for a combination: hotkey events mean nothing meanwhile. */
  capturing: boolean;
}

interface CoreHotkey {
  hotkey: string | null;
  error: string | null;
}

const errorText = (reason: unknown) =>
  typeof reason === "string" ? reason : reason instanceof Error ? reason.message : String(reason);

function isCoreHotkey(value: unknown): value is CoreHotkey {
  return typeof value === "object" && value !== null && "hotkey" in value;
}

/** The dictation hotkey as the core holds it, and the user's choice of it. */
export class HotkeyModel {
  private state: HotkeyState = { active: null, problem: null, capturing: false };
  private readonly listeners = new Set<() => void>();

  getState = (): HotkeyState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<HotkeyState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  /**
   * At load: makes the stored hotkey the one in force when the core holds another (at start-up
   * it holds Ctrl+Space, or nothing when another program has it).
   */
  async applyStored(stored: string): Promise<void> {
    let core: unknown;
    try {
      core = await invoke<unknown>(CoreCommand.getHotkey);
    } catch (error) {
      console.error("Failed to read the hotkey:", error);
      return;
    }
    if (!isCoreHotkey(core)) return;
    this.update({ active: core.hotkey });
    if (core.hotkey === stored) return;
    try {
      const active = await invoke<string>(CoreCommand.setHotkey, { hotkey: stored });
      this.update({ active, problem: null });
    } catch (error) {
      console.error("Failed to set the hotkey:", error);
      this.update({ problem: { hotkey: stored, error: errorText(error) } });
    }
  }

  /** Sets and stores a new hotkey; a refusal rejects with the core's text and changes nothing. */
  async change(text: string, settings: SettingsModel): Promise<string> {
    let active: string;
    try {
      active = await invoke<string>(CoreCommand.setHotkey, { hotkey: text });
    } catch (error) {
      throw errorText(error);
    }
    this.update({ active, problem: null });
    await settings.setSetting("hotkey", active);
    return active;
  }

  setCapturing(capturing: boolean): void {
    if (capturing !== this.state.capturing) this.update({ capturing });
  }
}

/** The page's one hotkey model, shared by the controller and every recorder. */
export const hotkeyModel = new HotkeyModel();

/** The overlay's one line about a hotkey that is not held. */
export function hotkeyNotice(problem: HotkeyProblem): string {
  return problem.error.includes("held by another program")
    ? `${problem.hotkey} is in use by another app`
    : `Hotkey ${problem.hotkey} could not be set`;
}
