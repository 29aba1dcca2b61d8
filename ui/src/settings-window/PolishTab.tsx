import { Check, Sparkles } from "lucide-react";
import { LOCAL_POLISH_NEEDS_SERVER, polishAvailable } from "../local-models/polishRoute";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { POLISH_PRESETS, presetTooltip } from "./choices";
import { Field } from "./Field";
import { Slider } from "./Slider";
import { focusRing } from "./styles";
import { Switch } from "./Switch";
import { Tooltip } from "./Tooltip";

export function PolishTab({ settings }: { settings: SettingsModel }) {
  const prefs = useModel(settings);
  // Under "On this computer" without a chat server the switch is off and cannot be turned on.
  const available = polishAvailable(prefs);
  const enabled = prefs.polishEnabled && available;
  return (
    <div className="space-y-6">
      <div>
        <div className="flex items-center gap-3 rounded-xl border border-purple-400/20 bg-purple-500/10 p-4">
          <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-lg bg-purple-500/20 text-purple-300">
            <Sparkles size={20} aria-hidden />
          </span>
          <div className="min-w-0 flex-1">
            <p className="text-sm font-semibold text-white">AI Polish</p>
            <p className="text-xs text-white/60">Automatically refine your dictation</p>
          </div>
          <Tooltip side="left" label={enabled ? "Disable AI Polish" : "Enable AI Polish"}>
            <Switch
              label="AI Polish"
              checked={enabled}
              disabled={!available}
              onChange={() => void settings.setSetting("polishEnabled", !enabled)}
            />
          </Tooltip>
        </div>
        {!available && (
          <p data-testid="polish-needs" className="mt-2 text-xs leading-snug text-amber-200/90">
            {LOCAL_POLISH_NEEDS_SERVER}
          </p>
        )}
      </div>

      <div
        data-testid="polish-controls"
        aria-disabled={!enabled}
        inert={!enabled}
        className={`space-y-6 transition-opacity duration-150 ${enabled ? "" : "pointer-events-none opacity-50"}`}
      >
        <Field label="Style Preset">
          <div role="radiogroup" aria-label="Style Preset" className="space-y-2">
            {POLISH_PRESETS.map((preset) => {
              const selected = prefs.polishPreset === preset;
              return (
                <Tooltip key={preset} side="top" label={presetTooltip(preset)} className="block">
                  <button
                    type="button"
                    role="radio"
                    aria-checked={selected}
                    disabled={!enabled}
                    onClick={() => void settings.setSetting("polishPreset", preset)}
                    className={`flex w-full items-center justify-between rounded-lg border px-3 py-2.5 text-left text-sm transition-colors ${focusRing} ${
                      selected
                        ? "border-blue-400/70 bg-blue-500/15 text-white"
                        : "border-white/10 bg-white/[0.03] text-white/80 hover:border-white/20 hover:bg-white/[0.07] hover:text-white"
                    }`}
                  >
                    {preset}
                    {selected && <Check size={16} aria-hidden className="text-blue-300" />}
                  </button>
                </Tooltip>
              );
            })}
          </div>
        </Field>

        <Field label="Refinement Intensity" value={`${prefs.polishIntensity}%`}>
          <Slider
            label="Refinement Intensity"
            min={0}
            max={100}
            step={1}
            value={prefs.polishIntensity}
            disabled={!enabled}
            onChange={(value) => void settings.setSetting("polishIntensity", Math.round(value))}
          />
          <div className="mt-1.5 flex justify-between text-[11px] text-white/50">
            <span>Subtle</span>
            <span>Balanced</span>
            <span>Heavy</span>
          </div>
        </Field>
      </div>
    </div>
  );
}
