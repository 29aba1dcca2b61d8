import { ArrowRight, Check, Copy, ExternalLink, KeyRound, X } from "lucide-react";
import { AnimatePresence, m } from "motion/react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { writeClipboardText } from "../clipboard/writeClipboardText";
import { openExternal } from "./openExternal";
import { GROQ_KEY_PREFIX } from "./providerChoices";
import { providerHosts } from "./providerHosts";
import { focusRing } from "./styles";

export const SAMPLE_KEY = `${GROQ_KEY_PREFIX}${"x".repeat(12)}`;

export interface ApiKeyGuideDialogProps {
  isOpen: boolean;
  onClose: () => void;
  /** The selected provider; the walk-through is Groq's for every provider. */
  provider: string;
  writeClipboard?: (text: string) => Promise<void>;
}

/** A short walk-through of getting a free Groq key, over a darkened, blurred backdrop. */
export function ApiKeyGuideDialog({
  isOpen,
  onClose,
  writeClipboard = writeClipboardText,
}: ApiKeyGuideDialogProps) {
  useEffect(() => {
    if (!isOpen) return;
    const onKey = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isOpen, onClose]);

  const consoleUrl = providerHosts().groqConsole;
  const consoleName = consoleUrl.replace(/^https?:\/\//, "");
  return (
    <AnimatePresence>
      {isOpen && (
        <m.div
          key="key-guide"
          className="fixed inset-0 z-50 flex items-center justify-center bg-black/60 p-4 backdrop-blur-sm"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          onClick={onClose}
        >
          <m.div
            role="dialog"
            aria-modal="true"
            aria-labelledby="key-guide-title"
            className="flex max-h-[85vh] w-full max-w-[420px] flex-col overflow-hidden rounded-2xl border border-white/10 bg-neutral-900 text-white shadow-2xl"
            initial={{ scale: 0.95, y: 8 }}
            animate={{ scale: 1, y: 0 }}
            exit={{ scale: 0.95, y: 8 }}
            onClick={(event) => event.stopPropagation()}
          >
            <header className="flex shrink-0 items-center gap-3 border-b border-white/10 px-5 py-3">
              <span className="flex h-8 w-8 items-center justify-center rounded-lg bg-blue-500/15 text-blue-300">
                <KeyRound size={18} aria-hidden />
              </span>
              <div className="min-w-0 flex-1">
                <h2 id="key-guide-title" className="text-base font-semibold">
                  Get API Key
                </h2>
                <p className="flex items-center gap-1.5 text-xs text-white/50">
                  <span className="h-1.5 w-1.5 rounded-full bg-green-400" aria-hidden />
                  Free • ~2 mins
                </p>
              </div>
              <button
                type="button"
                aria-label="Close"
                onClick={onClose}
                className={`rounded-md p-1.5 text-white/50 transition-colors hover:bg-white/10 hover:text-white ${focusRing}`}
              >
                <X size={16} />
              </button>
            </header>

            <ol className="min-h-0 flex-1 overflow-y-auto px-5 py-3">
              <Step number={1} accent title="Go to Groq Console">
                <p>Visit {consoleName} and create a free account.</p>
                <button
                  type="button"
                  onClick={() => void openExternal(consoleUrl)}
                  className={`mt-1.5 inline-flex items-center gap-1.5 rounded-lg bg-white/10 px-3 py-1 text-xs font-medium text-white transition-colors hover:bg-white/15 ${focusRing}`}
                >
                  Open Groq Console
                  <ExternalLink size={13} aria-hidden />
                </button>
              </Step>
              <Step number={2} title="Sign Up or Log In">
                <p>Create a new account with email or Google</p>
              </Step>
              <Step number={3} title="Navigate to API Keys">
                <p>Click "API Keys" in the left sidebar</p>
              </Step>
              <Step number={4} title="Create New Key">
                <p>Click "Create API Key" and name it "Sonorix"</p>
              </Step>
              <Step number={5} accent last title="Copy Your Key">
                <p>
                  Copy the key and paste it into Sonorix. It starts with{" "}
                  <code className="font-mono text-white/80">{GROQ_KEY_PREFIX}</code>
                </p>
                <SampleKey writeClipboard={writeClipboard} />
              </Step>
            </ol>

            <footer className="shrink-0 border-t border-white/10 px-5 py-3">
              <button
                type="button"
                onClick={onClose}
                className={`flex w-full items-center justify-center gap-2 rounded-lg bg-blue-500 px-4 py-2 text-sm font-medium text-white transition-colors hover:bg-blue-400 ${focusRing}`}
              >
                I have my key
                <ArrowRight size={16} aria-hidden />
              </button>
            </footer>
          </m.div>
        </m.div>
      )}
    </AnimatePresence>
  );
}

interface StepProps {
  number: number;
  title: string;
  accent?: boolean;
  last?: boolean;
  children: ReactNode;
}

function Step({ number, title, accent = false, last = false, children }: StepProps) {
  return (
    <li className="relative flex gap-3 pb-2.5 last:pb-0">
      {!last && (
        <span aria-hidden className="absolute top-7 bottom-0 left-[13px] w-px bg-white/10" />
      )}
      <span
        aria-hidden
        className={`flex h-7 w-7 shrink-0 items-center justify-center rounded-full text-xs font-semibold ${
          accent ? "bg-blue-500 text-white" : "border border-white/15 bg-neutral-800 text-white/70"
        }`}
      >
        {number}
      </span>
      <div className="min-w-0 flex-1 pt-0.5 text-xs leading-snug text-white/55">
        <h3 className="mb-0.5 text-sm font-medium text-white">{title}</h3>
        {children}
      </div>
    </li>
  );
}

function SampleKey({ writeClipboard }: { writeClipboard: (text: string) => Promise<void> }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const copy = () => {
    writeClipboard(SAMPLE_KEY)
      .then(() => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), 2000);
      })
      .catch((error: unknown) => console.error("Failed to copy:", error));
  };

  return (
    <div className="mt-1.5 flex items-center gap-2 rounded-lg border border-white/10 bg-black/40 py-1 pr-1 pl-3">
      <code className="min-w-0 flex-1 truncate font-mono text-xs text-white/80">{SAMPLE_KEY}</code>
      <button
        type="button"
        title="Copy to clipboard"
        aria-label="Copy to clipboard"
        onClick={copy}
        className={`rounded-md p-1.5 text-white/50 transition-colors hover:bg-white/10 hover:text-white ${focusRing}`}
      >
        {copied ? <Check size={14} className="text-green-400" /> : <Copy size={14} />}
      </button>
    </div>
  );
}
