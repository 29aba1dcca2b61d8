import { ChevronDown } from "lucide-react";
import { focusRing, textField } from "./styles";

export interface SelectFieldProps {
  id?: string;
  ariaLabel?: string;
  value: string;
  options: readonly { value: string; label: string }[];
  onChange: (value: string) => void;
}

/** A drop-down in the dark surface's style, with its chevron. */
export function SelectField({ id, ariaLabel, value, options, onChange }: SelectFieldProps) {
  return (
    <div className="relative">
      <select
        id={id}
        aria-label={ariaLabel}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className={`${textField} ${focusRing} cursor-pointer appearance-none pr-9`}
      >
        {options.map((option) => (
          <option key={option.value} value={option.value} className="bg-neutral-900">
            {option.label}
          </option>
        ))}
      </select>
      <ChevronDown
        size={16}
        aria-hidden
        className="pointer-events-none absolute top-1/2 right-3 -translate-y-1/2 text-white/50"
      />
    </div>
  );
}
