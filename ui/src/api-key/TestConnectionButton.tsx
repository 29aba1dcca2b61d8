import { Activity, AlertCircle, CheckCircle2, Loader2 } from "lucide-react";
import type { KeyStatus } from "./connectionTest";
import { focusRing } from "./styles";

export interface TestConnectionButtonProps {
  testing: boolean;
  status: KeyStatus;
  disabled: boolean;
  onClick: () => void;
}

function look(testing: boolean, status: KeyStatus) {
  if (testing)
    return { label: "Testing Connection...", Icon: Loader2, tone: "text-white/70", spin: true };
  if (status === "reachable")
    return {
      label: "Server Reachable",
      Icon: CheckCircle2,
      tone: "border-green-500/40 bg-green-500/10 text-green-400",
      spin: false,
    };
  if (status === "success")
    return {
      label: "Connection Successful",
      Icon: CheckCircle2,
      tone: "border-green-500/40 bg-green-500/10 text-green-400",
      spin: false,
    };
  if (status === "model-missing")
    return {
      label: "Model Not Listed",
      Icon: AlertCircle,
      tone: "border-amber-500/40 bg-amber-500/10 text-amber-300",
      spin: false,
    };
  if (status === "error")
    return {
      label: "Connection Failed",
      Icon: AlertCircle,
      tone: "border-red-500/40 bg-red-500/10 text-red-400",
      spin: false,
    };
  return { label: "Test Connection", Icon: Activity, tone: "text-white/80", spin: false };
}

/**
 * "Test Connection", "Testing Connection...", "Connection Successful", "Connection Failed",
 * "Model Not Listed" when the key works but the listing lacks the chosen model, or "Server
 * Reachable" for a custom server that has no model listing to check the key against.
 */
export function TestConnectionButton({
  testing,
  status,
  disabled,
  onClick,
}: TestConnectionButtonProps) {
  const { label, Icon, tone, spin } = look(testing, status);
  return (
    <button
      type="button"
      data-testid="test-connection"
      data-status={testing ? "testing" : status}
      onClick={onClick}
      disabled={disabled}
      className={`flex w-full items-center justify-center gap-2 rounded-lg border border-white/10 bg-white/5 px-4 py-2.5 text-sm font-medium transition-colors enabled:hover:bg-white/10 ${testing ? "cursor-wait" : "disabled:cursor-not-allowed disabled:opacity-50"} ${tone} ${focusRing}`}
    >
      <Icon size={16} aria-hidden className={spin ? "animate-spin" : undefined} />
      {label}
    </button>
  );
}
