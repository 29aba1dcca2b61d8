// Class lists of the settings view; the focus ring and text field are those of the key pieces.
export { focusRing, textField } from "../api-key";

/** A setting's caption, as the API tab's captions look. */
export const captionText = "block text-xs font-medium tracking-wide text-white/60 uppercase";

/** A note under a control. */
export const noteText = "text-xs text-white/50";

/** A dark, bordered box: read-only values and rows of switches. */
export const panel = "rounded-lg border border-white/10 bg-white/[0.03]";

/** Why an entry was refused, under its field. */
export const refusalText = "text-xs leading-snug text-red-400";

/** A plain button beside a field ("Add"). */
export const quietButton =
  "shrink-0 rounded-lg bg-white/10 px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-white/15";

/** A small icon-only button (remove); its rounding is up to where it sits. */
export const iconButton = "p-1 text-white/50 transition-colors hover:bg-white/10 hover:text-white";
