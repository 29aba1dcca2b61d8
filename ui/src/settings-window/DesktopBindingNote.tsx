import { useEffect, useState } from "react";
import { bindingGuide, desktopSession, type DesktopSession } from "../hotkey/desktopBinding";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { noteText, panel } from "./styles";

/**
 * Where the desktop keeps the keys to itself (Wayland), the binding the user makes in its own
 * settings for the chosen hotkey, and what the desktop lacks.
 */
export function DesktopBindingNote({ settings }: { settings: SettingsModel }) {
  const { hotkey, hotkeyMode } = useModel(settings);
  const [session, setSession] = useState<DesktopSession | null>(null);
  useEffect(() => {
    let current = true;
    void desktopSession().then((found) => current && setSession(found));
    return () => {
      current = false;
    };
  }, []);
  if (!session || session.hotkeys !== "desktop-binding") return null;

  const guide = bindingGuide(session.desktop, hotkey);
  return (
    <div data-testid="desktop-binding" className={`${panel} space-y-2 p-3`}>
      <p className="text-sm text-white/90">
        This desktop does not let programs hold keys themselves. {guide.where}
      </p>
      <pre className="overflow-x-auto rounded-md bg-black/40 px-3 py-2 font-mono text-xs text-white/90 select-text">
        {guide.lines.join("\n")}
      </pre>
      {hotkeyMode === "hold" && !guide.reportsRelease && (
        <p className={noteText}>
          This desktop does not tell Sonorix when the keys are released: each press starts or stops.
        </p>
      )}
      {session.limits.map((limit) => (
        <p key={limit} className={noteText}>
          {limit}
        </p>
      ))}
    </div>
  );
}
