interface SwitchProps {
  checked: boolean;
  onChange: () => void;
  /** The switch's accessible name (the text of its row). */
  label: string;
  disabled?: boolean;
}

/** A pill-shaped toggle: coloured with the knob on the right when on, grey with it left when off. */
export function Switch({ checked, onChange, label, disabled = false }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={onChange}
      className={`relative inline-flex h-6 w-11 shrink-0 items-center rounded-full transition-colors duration-150 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-blue-400 disabled:cursor-not-allowed disabled:opacity-50 ${
        checked ? "bg-blue-500" : "bg-neutral-600"
      }`}
    >
      <span
        aria-hidden
        className={`h-5 w-5 rounded-full bg-white transition-transform duration-150 ${
          checked ? "translate-x-[22px]" : "translate-x-0.5"
        }`}
      />
    </button>
  );
}
