// Class lists of the settings view; the focus ring and text field are those of the key pieces.
export { focusRing, textField } from "../api-key";

/** A setting's caption, as the API tab's captions look. */
export const captionText = "block text-xs font-medium tracking-wide text-white/60 uppercase";

/** A note under a control. */
export const noteText = "text-xs text-white/50";

/** A dark, bordered box: read-only values and rows of switches. */
export const panel = "rounded-lg border border-white/10 bg-white/[0.03]";
