import type { CSSProperties } from "react";
import "./settingsWindow.css";

interface SliderProps {
  value: number;
  min: number;
  max: number;
  step: number;
  onChange: (value: number) => void;
  label: string;
  disabled?: boolean;
}

/** A range slider whose track is filled up to the thumb. */
export function Slider({ value, min, max, step, onChange, label, disabled = false }: SliderProps) {
  const shown = Math.min(max, Math.max(min, value));
  const fill = `${((shown - min) / (max - min)) * 100}%`;
  return (
    <input
      type="range"
      className="settings-slider"
      aria-label={label}
      min={min}
      max={max}
      step={step}
      value={shown}
      disabled={disabled}
      style={{ "--fill": fill } as CSSProperties}
      onChange={(event) => onChange(Number(event.target.value))}
    />
  );
}
