import { useState, type ReactNode } from "react";
import { SelectField } from "../api-key";
import { useDesktopSession } from "../hotkey/desktopBinding";
import { useModel } from "../root/useModel";
import { isPasteMethod, type PasteTarget, type SettingsModel } from "../settings";
import { PASTE_METHOD_CHOICES } from "./choices";
import { Field } from "./Field";
import { LogFolderButton } from "./LogFolderButton";
import { ProgramPasteMethods } from "./ProgramPasteMethods";
import { focusRing, noteText, panel } from "./styles";
import { Switch } from "./Switch";
import { toggleStartAtLogin, type AutostartRegistration } from "./toggleStartAtLogin";
import { Tooltip } from "./Tooltip";

interface AdvancedTabProps {
  settings: SettingsModel;
  onClearAllData: () => void;
  registration?: AutostartRegistration;
  /** The program the last dictation went to. */
  pasteTarget?: PasteTarget | null;
}

export function AdvancedTab({
  settings,
  onClearAllData,
  registration,
  pasteTarget = null,
}: AdvancedTabProps) {
  const prefs = useModel(settings);
  const [switchingAutostart, setSwitchingAutostart] = useState(false);

  const flipAutostart = () => {
    setSwitchingAutostart(true);
    void toggleStartAtLogin(settings, registration).finally(() => setSwitchingAutostart(false));
  };

  return (
    <div className="space-y-6">
      <div>
        <h3 className="text-sm font-semibold text-white">Advanced</h3>
        <p className={noteText}>Power user settings and data management.</p>
      </div>

      <div className={`${panel} divide-y divide-white/10`}>
        <SwitchRow
          label="Start at Login"
          tooltip={prefs.startOnBoot ? "Disable auto-start" : "Enable auto-start"}
          checked={prefs.startOnBoot}
          disabled={switchingAutostart}
          onChange={flipAutostart}
        />
        <SwitchRow
          label="Keep History"
          tooltip={prefs.keepHistory ? "Disable history" : "Enable history"}
          checked={prefs.keepHistory}
          onChange={() => void settings.setKeepHistory(!prefs.keepHistory)}
        />
        <SwitchRow
          label="Auto-Copy to Clipboard"
          line="Automatically copy transcription after each recording"
          tooltip={prefs.autoCopy ? "Disable auto-copy" : "Enable auto-copy"}
          checked={prefs.autoCopy}
          onChange={() => void settings.setSetting("autoCopy", !prefs.autoCopy)}
        />
      </div>

      <Field
        label="Paste with"
        htmlFor="settings-paste-method"
        note="Automatic uses Control+Shift+V in terminals, Shift+Insert in xterm, urxvt and Emacs, Control+V elsewhere."
      >
        <SelectField
          id="settings-paste-method"
          value={prefs.pasteMethod}
          options={PASTE_METHOD_CHOICES}
          onChange={(method) => {
            if (isPasteMethod(method)) void settings.setSetting("pasteMethod", method);
          }}
        />
      </Field>

      <ProgramPasteMethods settings={settings} pasteTarget={pasteTarget} />

      <DesktopLine />

      <div className="flex items-center justify-between gap-3 border-t border-white/10 pt-4">
        <button
          type="button"
          onClick={onClearAllData}
          className={`rounded-md px-2 py-1 -ml-2 text-sm font-medium text-red-400 transition-colors hover:bg-red-500/10 hover:text-red-300 ${focusRing}`}
        >
          Clear All Data
        </button>
        <LogFolderButton />
      </div>
    </div>
  );
}

/** Which desktop facilities Sonorix uses here, as the core chose them at start. */
function DesktopLine() {
  const session = useDesktopSession();
  const line = session && `${session.desktop || session.windowSystem}: ${session.description}`;
  if (!line) return null;
  return (
    <p data-testid="desktop-session" className={noteText}>
      Desktop {line}
    </p>
  );
}

interface SwitchRowProps {
  label: string;
  line?: ReactNode;
  tooltip: string;
  checked: boolean;
  disabled?: boolean;
  onChange: () => void;
}

function SwitchRow({ label, line, tooltip, checked, disabled, onChange }: SwitchRowProps) {
  return (
    <div className="flex items-center gap-3 px-4 py-3">
      <div className="min-w-0 flex-1">
        <p className="text-sm font-medium text-white">{label}</p>
        {line && <p className={noteText}>{line}</p>}
      </div>
      <Tooltip side="left" label={tooltip}>
        <Switch label={label} checked={checked} disabled={disabled} onChange={onChange} />
      </Tooltip>
    </div>
  );
}
