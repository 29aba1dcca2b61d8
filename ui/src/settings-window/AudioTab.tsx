import { Volume2 } from "lucide-react";
import { SelectField } from "../api-key";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { ActivationHotkeyBox } from "./ActivationHotkeyBox";
import { LANGUAGES } from "./choices";
import { Field } from "./Field";
import { MicMeter } from "./MicMeter";
import type { MicTest } from "./MicTest";
import { Slider } from "./Slider";
import {
  DURATION_MARKS,
  DURATION_RANGE,
  durationSliderValue,
  formatDuration,
  volumeFromPercent,
  volumePercent,
} from "./sliderScales";
import { noteText, panel } from "./styles";
import { Switch } from "./Switch";

interface AudioTabProps {
  settings: SettingsModel;
  micTest: MicTest;
}

export function AudioTab({ settings, micTest }: AudioTabProps) {
  const prefs = useModel(settings);
  const duration = durationSliderValue(prefs.maxDuration);
  return (
    <div className="space-y-6">
      <Field label="Activation Hotkey">
        <ActivationHotkeyBox settings={settings} />
      </Field>

      <Field
        label="Input Device"
        note="Sonorix automatically uses the default input device set in your system's sound settings."
      >
        <div className={`${panel} px-3 py-2 text-sm text-white/80`}>
          Uses System Default Microphone
        </div>
      </Field>

      <Field
        label="Transcription Language"
        htmlFor="settings-language"
        note="Applies to both transcription and AI polish."
      >
        <SelectField
          id="settings-language"
          value={prefs.language}
          options={LANGUAGES}
          onChange={(language) => void settings.setSetting("language", language)}
        />
      </Field>

      <Field label="Microphone Test" note="Speak into your microphone to see the level.">
        <MicMeter micTest={micTest} />
      </Field>

      <Field label="Audio Feedback">
        <div className={`${panel} p-3`}>
          <div className="flex items-center gap-3">
            <Volume2 size={18} aria-hidden className="shrink-0 text-white/60" />
            <div className="min-w-0 flex-1">
              <p className="text-sm font-medium text-white">Play sound on record start/stop</p>
              <p className={noteText}>Audio cue when recording begins and ends</p>
            </div>
            <Switch
              label="Play sound on record start/stop"
              checked={prefs.audioFeedbackEnabled}
              onChange={() =>
                void settings.setSetting("audioFeedbackEnabled", !prefs.audioFeedbackEnabled)
              }
            />
          </div>
          {prefs.audioFeedbackEnabled && (
            <div className="mt-3 ml-[30px] border-l border-white/10 pl-4">
              <div className="mb-2 flex items-baseline justify-between">
                <span className="text-xs text-white/60">Volume</span>
                <span className="text-xs font-medium text-white tabular-nums">
                  {volumePercent(prefs.audioFeedbackVolume)}%
                </span>
              </div>
              <Slider
                label="Volume"
                min={0}
                max={100}
                step={1}
                value={volumePercent(prefs.audioFeedbackVolume)}
                onChange={(percent) =>
                  void settings.setSetting("audioFeedbackVolume", volumeFromPercent(percent))
                }
              />
            </div>
          )}
        </div>
      </Field>

      <Field
        label="Max Recording Duration"
        value={formatDuration(duration)}
        note="Recording will automatically stop when this time is reached."
      >
        <Slider
          label="Max Recording Duration"
          {...DURATION_RANGE}
          value={duration}
          onChange={(seconds) => void settings.setSetting("maxDuration", seconds)}
        />
        <DurationMarks />
      </Field>
    </div>
  );
}

/** "30s" at the left end, "10m" at the right end, the others under the durations they name. */
function DurationMarks() {
  const last = DURATION_MARKS.length - 1;
  return (
    <div aria-hidden className="relative mx-2 mt-1.5 h-4 text-[11px] text-white/50">
      {DURATION_MARKS.map(({ label, position }, index) => (
        <span
          key={label}
          data-position={position.toFixed(1)}
          className={`absolute top-0 ${
            index === 0 ? "-ml-2" : index === last ? "-mr-2 text-right" : "-translate-x-1/2"
          }`}
          style={index === last ? { right: 0 } : { left: `${position}%` }}
        >
          {label}
        </span>
      ))}
    </div>
  );
}
