/** The hotkey Sonorix holds until the user chooses another. */
export const DEFAULT_HOTKEY = "Ctrl+Space";

const MODIFIER_CODES = new Set([
  "ControlLeft",
  "ControlRight",
  "ShiftLeft",
  "ShiftRight",
  "AltLeft",
  "AltRight",
  "MetaLeft",
  "MetaRight",
  "OSLeft",
  "OSRight",
]);

const NAMED_CODES: Record<string, string> = {
  Space: "Space",
  Enter: "Enter",
  NumpadEnter: "Enter",
  Tab: "Tab",
  Backspace: "Backspace",
  Insert: "Insert",
  Delete: "Delete",
  Home: "Home",
  End: "End",
  PageUp: "PageUp",
  PageDown: "PageDown",
  ArrowUp: "Up",
  ArrowDown: "Down",
  ArrowLeft: "Left",
  ArrowRight: "Right",
  Pause: "Pause",
  PrintScreen: "PrintScreen",
  ContextMenu: "Menu",
};

/** The name the core reads for a physical key, or null for keys a hotkey cannot use. */
function keyName(code: string): string | null {
  const match = /^(?:Key([A-Z])|Digit([0-9])|(F(?:[1-9]|1[0-9]|2[0-4])))$/.exec(code);
  if (match) return match[1] ?? match[2] ?? match[3] ?? null;
  return NAMED_CODES[code] ?? null;
}

type KeyLike = Pick<KeyboardEvent, "code" | "ctrlKey" | "shiftKey" | "altKey" | "metaKey">;

/** "Ctrl+Shift+Alt+Super+", in the order the core spells them. */
export function modifierPrefix(event: KeyLike): string {
  return (
    (event.ctrlKey ? "Ctrl+" : "") +
    (event.shiftKey ? "Shift+" : "") +
    (event.altKey ? "Alt+" : "") +
    (event.metaKey ? "Super+" : "")
  );
}

export type KeyReading =
  | { kind: "cancel" }
  | { kind: "modifiers"; text: string }
  | { kind: "combination"; text: string }
  | { kind: "unusable" };

/** What one key press means to the recorder. */
export function readKey(event: KeyLike): KeyReading {
  const prefix = modifierPrefix(event);
  if (event.code === "Escape" && prefix === "") return { kind: "cancel" };
  if (MODIFIER_CODES.has(event.code)) return { kind: "modifiers", text: prefix };
  if (event.code === "Escape") return { kind: "combination", text: `${prefix}Escape` };
  const name = keyName(event.code);
  return name ? { kind: "combination", text: prefix + name } : { kind: "unusable" };
}

/** The key caps of an accelerator: "Ctrl+Alt+D" → ["Ctrl", "Alt", "D"]. */
export function keyCaps(accelerator: string): string[] {
  return accelerator.split("+").filter((part) => part !== "");
}
