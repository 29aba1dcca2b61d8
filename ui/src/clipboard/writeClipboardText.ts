/**
 * Puts text on the system clipboard. Tries the asynchronous clipboard API first and falls back
 * to the editing command, which the web view allows without a user gesture when the page may
 * access the clipboard. Rejects when neither works.
 */
export async function writeClipboardText(text: string): Promise<void> {
  try {
    if (navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(text);
      return;
    }
  } catch {
    // fall through to the editing command
  }
  if (!copyWithEditingCommand(text)) throw new Error("The clipboard is not available");
}

function copyWithEditingCommand(text: string): boolean {
  const field = document.createElement("textarea");
  field.value = text;
  field.setAttribute("readonly", "");
  field.style.position = "fixed";
  field.style.opacity = "0";
  const previousFocus = document.activeElement as HTMLElement | null;
  document.body.appendChild(field);
  field.focus();
  field.select();
  try {
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    field.remove();
    previousFocus?.focus?.();
  }
}
