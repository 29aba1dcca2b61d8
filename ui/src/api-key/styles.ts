// Class lists shared by the key pieces, so the API tab and the wizard look alike.

export const focusRing =
  "focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-blue-400";

export const sectionLabel = "mb-2 block text-xs font-medium tracking-wide text-white/60 uppercase";

export const textField = `w-full rounded-lg border border-white/10 bg-white/5 px-3 py-2 text-sm text-white placeholder:text-white/30 transition-colors hover:border-white/20 focus:border-blue-400/70 focus:outline-none`;
