import { Keyboard } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { HotkeyModel, hotkeyModel } from "./HotkeyModel";
import { KeyCaps } from "./KeyCaps";
import { readKey } from "./keyboardAccelerator";

export interface HotkeyRecorderProps {
  settings: SettingsModel;
  model?: HotkeyModel;
  /** Starts listening at once (the wizard opens it from "Customize Hotkey"). */
  startCapturing?: boolean;
  /** Called when a capture ends: with the new hotkey, or with null when left unchanged. */
  onDone?: (hotkey: string | null) => void;
}

const UNUSABLE_KEY = "That key cannot be part of a hotkey";

/**
 * The hotkey box: a click, then a combination sets it through the core and stores it in
 * "hotkey". Escape or a click elsewhere leaves it unchanged; a refusal shows under the box.
 */
export function HotkeyRecorder({
  settings,
  model = hotkeyModel,
  startCapturing = false,
  onDone,
}: HotkeyRecorderProps) {
  const { hotkey } = useModel(settings);
  const { problem } = useModel(model);
  const [capturing, setCapturing] = useState(startCapturing);
  const [partial, setPartial] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const box = useRef<HTMLButtonElement>(null);

  const stop = useCallback(
    (result: string | null) => {
      setCapturing(false);
      setPartial("");
      onDone?.(result);
    },
    [onDone],
  );

  useEffect(() => {
    model.setCapturing(capturing);
    return () => model.setCapturing(false);
  }, [capturing, model]);

  useEffect(() => {
    if (!capturing) return;
    box.current?.focus();
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const reading = readKey(event);
      if (reading.kind === "cancel") return stop(null);
      if (reading.kind === "modifiers") return setPartial(reading.text);
      if (reading.kind === "unusable") {
        setError(UNUSABLE_KEY);
        return stop(null);
      }
      setCapturing(false);
      setPartial("");
      setSaving(true);
      model.change(reading.text, settings).then(
        (active) => {
          setError(null);
          setSaving(false);
          onDone?.(active);
        },
        (reason: unknown) => {
          setError(String(reason));
          setSaving(false);
          onDone?.(null);
        },
      );
    };
    const onKeyUp = (event: KeyboardEvent) => {
      const reading = readKey(event);
      if (reading.kind === "modifiers") setPartial(reading.text);
    };
    const onPointerDown = (event: MouseEvent) => {
      if (!box.current?.contains(event.target as Node)) stop(null);
    };
    const onBlur = () => stop(null);
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    window.addEventListener("mousedown", onPointerDown, true);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
      window.removeEventListener("mousedown", onPointerDown, true);
      window.removeEventListener("blur", onBlur);
    };
  }, [capturing, model, settings, stop, onDone]);

  const shownError = error ?? (problem && problem.hotkey === hotkey ? problem.error : null);
  const ring = capturing
    ? "border-blue-400/70 bg-blue-500/10 ring-2 ring-blue-500/30"
    : shownError
      ? "border-red-500/50 bg-white/5 hover:bg-white/10"
      : "border-white/10 bg-white/5 hover:bg-white/10";

  return (
    <div className="flex flex-col gap-1.5">
      <button
        ref={box}
        type="button"
        data-testid="hotkey-recorder"
        aria-label="Activation hotkey: click, then press a new combination"
        aria-describedby={shownError ? "hotkey-recorder-error" : undefined}
        disabled={saving}
        onClick={() => {
          if (capturing) return;
          setError(null);
          setCapturing(true);
        }}
        className={`flex h-11 w-full items-center gap-3 rounded-xl border px-3 text-left transition-colors ${ring}`}
      >
        <Keyboard size={16} className={capturing ? "text-blue-300" : "text-white/50"} />
        {capturing ? (
          <span className="text-sm text-blue-200">
            {partial ? `${partial}…` : "Press a combination…"}
          </span>
        ) : (
          <KeyCaps hotkey={hotkey} size="small" />
        )}
        <span className="ml-auto text-xs text-white/40">
          {capturing ? "Esc to cancel" : saving ? "Setting…" : "Click to change"}
        </span>
      </button>
      {shownError && (
        <p id="hotkey-recorder-error" role="alert" className="text-xs leading-snug text-red-400">
          {shownError}
        </p>
      )}
    </div>
  );
}
