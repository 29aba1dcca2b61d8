import { useState, type ReactNode } from "react";
import { addGnomeShortcut, bindingGuide, useDesktopSession } from "../hotkey/desktopBinding";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { focusRing, noteText, panel } from "./styles";

/**
 * Where the desktop keeps the keys to itself (Wayland), the binding the user makes in its own
 * settings for the chosen hotkey, and what the desktop lacks.
 */
export function DesktopBindingNote({ settings }: { settings: SettingsModel }) {
  const { hotkey } = useModel(settings);
  const session = useDesktopSession();
  const [added, setAdded] = useState<{ binding: string; error: string | null } | null>(null);
  if (!session || session.hotkeys === "grab") return null;
  if (session.hotkeys === "sway-ipc")
    return (
      <NoteBox limits={session.limits}>
        <p className="text-sm text-white/90">
          Sonorix binds the hotkey in sway while it runs: there is nothing to add to sway's
          configuration.
        </p>
      </NoteBox>
    );
  if (session.hotkeys === "portal")
    return (
      <NoteBox limits={session.limits}>
        <p className="text-sm text-white/90">
          The desktop holds the hotkey for Sonorix: to change its keys, open the shortcuts in the
          desktop's own settings and look for Sonorix.
        </p>
      </NoteBox>
    );

  const guide = bindingGuide(session.desktop, hotkey);
  return (
    <NoteBox limits={session.limits}>
      <p className="text-sm text-white/90">
        This desktop does not let programs hold keys themselves. {guide.where}
      </p>
      <pre className="overflow-x-auto rounded-md bg-black/40 px-3 py-2 font-mono text-xs text-white/90 select-text">
        {guide.lines.join("\n")}
      </pre>
      {guide.gnomeBinding && (
        <GnomeShortcutButton
          binding={guide.gnomeBinding}
          outcome={added?.binding === guide.gnomeBinding ? added : null}
          onAdded={setAdded}
        />
      )}
    </NoteBox>
  );
}

/** The note's box, ending with what the desktop lacks, one sentence each. */
function NoteBox({ limits, children }: { limits: string[]; children: ReactNode }) {
  return (
    <div data-testid="desktop-binding" className={`${panel} space-y-2 p-3`}>
      {children}
      {limits.map((limit) => (
        <p key={limit} className={noteText}>
          {limit}
        </p>
      ))}
    </div>
  );
}

interface GnomeShortcutButtonProps {
  binding: string;
  outcome: { error: string | null } | null;
  onAdded: (outcome: { binding: string; error: string | null }) => void;
}

/** Adds the shortcut to GNOME's keyboard settings, and says whether that worked. */
function GnomeShortcutButton({ binding, outcome, onAdded }: GnomeShortcutButtonProps) {
  const [busy, setBusy] = useState(false);
  const add = () => {
    setBusy(true);
    void addGnomeShortcut(binding).then((error) => {
      setBusy(false);
      onAdded({ binding, error });
    });
  };
  return (
    <div className="flex items-center gap-3">
      <button
        type="button"
        disabled={busy}
        onClick={add}
        className={`rounded-md bg-white/10 px-3 py-1.5 text-sm font-medium text-white transition-colors hover:bg-white/20 disabled:opacity-60 ${focusRing}`}
      >
        Add the Shortcut for Me
      </button>
      {outcome && (
        <p role="status" className={outcome.error ? "text-xs text-red-400" : noteText}>
          {outcome.error ?? "Added to GNOME's keyboard shortcuts."}
        </p>
      )}
    </div>
  );
}
