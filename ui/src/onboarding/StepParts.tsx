import type { ButtonHTMLAttributes, ReactNode } from "react";
import { focusRing } from "../api-key";

/** The page of one step: content from the top, buttons at the foot. */
export function StepPage({ children, footer }: { children: ReactNode; footer: ReactNode }) {
  return (
    <div className="flex h-full flex-col px-10 pt-10 pb-8">
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">{children}</div>
      <div className="mt-6 flex shrink-0 gap-3">{footer}</div>
    </div>
  );
}

interface StepHeaderProps {
  icon: ReactNode;
  title: string;
  line: ReactNode;
}

/** The step's icon tile, title and one explaining line. */
export function StepHeader({ icon, title, line }: StepHeaderProps) {
  return (
    <header className="flex flex-col items-center text-center">
      <div className="mb-4 flex h-14 w-14 items-center justify-center rounded-2xl bg-purple-500/15 text-purple-300 ring-1 ring-purple-400/25">
        {icon}
      </div>
      <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
      <p className="mt-1.5 text-sm text-white/60">{line}</p>
    </header>
  );
}

type ButtonProps = ButtonHTMLAttributes<HTMLButtonElement>;

/** The step's main action: full width of what is left, purple to blue. */
export function PrimaryButton({ className = "", children, ...rest }: ButtonProps) {
  return (
    <button
      type="button"
      {...rest}
      className={`inline-flex h-11 flex-1 items-center justify-center gap-2 rounded-xl bg-linear-to-r from-purple-500 to-blue-500 px-5 text-sm font-semibold text-white transition-opacity hover:opacity-90 disabled:cursor-not-allowed disabled:opacity-35 ${focusRing} ${className}`}
    >
      {children}
    </button>
  );
}

export function BackButton(props: Omit<ButtonProps, "children">) {
  return (
    <button
      type="button"
      {...props}
      className={`inline-flex h-11 items-center justify-center rounded-xl border border-white/10 bg-white/5 px-6 text-sm font-medium text-white/75 transition-colors hover:bg-white/10 hover:text-white ${focusRing}`}
    >
      Back
    </button>
  );
}

/** A button that reads like a link (the caller gives the text size). */
export function LinkButton({ className = "", ...rest }: ButtonProps) {
  return (
    <button
      type="button"
      {...rest}
      className={`rounded font-medium text-blue-300 transition-colors hover:text-blue-200 hover:underline ${focusRing} ${className}`}
    />
  );
}
