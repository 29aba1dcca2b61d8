import { Check, Clock, Copy, Trash2, X } from "lucide-react";
import { AnimatePresence, m } from "motion/react";
import { useEffect, useRef, useState } from "react";
import { writeClipboardText } from "../clipboard/writeClipboardText";
import { settingsFile as sharedSettingsFile, type SettingsFile } from "../settings/settingsFile";
import { deleteHistoryRecord, readHistory, type HistoryRecord } from "./historyStore";
import { formatHistoryTime, historyTotals } from "./historyTotals";

export interface HistoryPanelProps {
  isOpen: boolean;
  onClose: () => void;
  file?: SettingsFile;
  writeClipboard?: (text: string) => Promise<void>;
}

/** The list of past dictations, filling the window that the history has to itself. */
export function HistoryPanel({
  isOpen,
  onClose,
  file = sharedSettingsFile,
  writeClipboard = writeClipboardText,
}: HistoryPanelProps) {
  const [records, setRecords] = useState<HistoryRecord[]>([]);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // Read afresh on each opening; the list does not refresh while the panel stays open.
  useEffect(() => {
    if (!isOpen) return;
    readHistory(file)
      .then((list) => mounted.current && setRecords(list))
      .catch((error: unknown) => console.error("Failed to load history:", error));
  }, [isOpen, file]);

  const remove = (id: string) => {
    deleteHistoryRecord(records, id, file)
      .then((remainder) => mounted.current && setRecords(remainder))
      .catch((error: unknown) => console.error("Failed to delete entry:", error));
  };

  return (
    <AnimatePresence>
      {isOpen && (
        <m.aside
          key="history"
          aria-label="History"
          initial={{ x: "100%" }}
          animate={{ x: 0 }}
          exit={{ x: "100%" }}
          transition={{ type: "spring", damping: 30, stiffness: 320 }}
          className="absolute inset-0 z-20 flex flex-col overflow-hidden rounded-2xl border border-white/10 bg-neutral-950 text-white"
        >
          <header className="flex shrink-0 items-center justify-between px-4 pt-3 pb-2">
            <h2 className="text-sm font-semibold">History</h2>
            <button
              type="button"
              aria-label="Close history"
              onClick={onClose}
              className="rounded-md p-1 text-white/50 transition-colors hover:bg-white/10 hover:text-white"
            >
              <X size={16} />
            </button>
          </header>
          {records.length > 0 ? (
            <>
              <Totals records={records} />
              <ul className="min-h-0 flex-1 space-y-1 overflow-y-auto px-2 pb-2">
                {records.map((record) => (
                  <HistoryEntry
                    key={record.id}
                    record={record}
                    writeClipboard={writeClipboard}
                    onDelete={() => remove(record.id)}
                  />
                ))}
              </ul>
            </>
          ) : (
            <EmptyHistory />
          )}
        </m.aside>
      )}
    </AnimatePresence>
  );
}

function Totals({ records }: { records: HistoryRecord[] }) {
  const totals = historyTotals(records);
  const figures: [string, string][] = [
    ["Recordings", String(totals.recordings)],
    ["Words", totals.words.toLocaleString()],
    ["Time Saved", totals.timeSaved],
  ];
  return (
    <dl className="mx-4 mb-2 grid shrink-0 grid-cols-3 gap-2">
      {figures.map(([caption, value]) => (
        <div key={caption} className="rounded-lg bg-white/5 px-2 py-1.5 text-center">
          <dd className="text-sm font-semibold">{value}</dd>
          <dt className="text-[10px] text-white/50">{caption}</dt>
        </div>
      ))}
    </dl>
  );
}

interface HistoryEntryProps {
  record: HistoryRecord;
  writeClipboard: (text: string) => Promise<void>;
  onDelete: () => void;
}

function HistoryEntry({ record, writeClipboard, onDelete }: HistoryEntryProps) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);

  const copy = () => {
    writeClipboard(record.text)
      .then(() => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), 2000);
      })
      .catch(() => undefined); // a failed copy is not reported
  };

  return (
    <li className="group flex gap-2 rounded-lg px-2 py-2 hover:bg-white/5">
      <div className="min-w-0 flex-1">
        <p className="line-clamp-3 text-xs leading-snug break-words whitespace-pre-line text-white/90">
          {record.text}
        </p>
        <p className="mt-1 flex gap-2 text-[10px] text-white/40">
          <span>{formatHistoryTime(record.timestamp)}</span>
          {record.wasPolished && <span className="text-purple-400">✨ Polished</span>}
        </p>
      </div>
      <div className="flex shrink-0 items-start gap-0.5 opacity-0 transition-opacity group-hover:opacity-100 focus-within:opacity-100">
        <button
          type="button"
          title="Copy"
          aria-label="Copy"
          onClick={copy}
          className="rounded p-1 text-white/50 hover:bg-white/10 hover:text-white"
        >
          {copied ? <Check size={13} className="text-green-400" /> : <Copy size={13} />}
        </button>
        <button
          type="button"
          title="Delete"
          aria-label="Delete"
          onClick={onDelete}
          className="rounded p-1 text-white/50 hover:bg-white/10 hover:text-red-400"
        >
          <Trash2 size={13} />
        </button>
      </div>
    </li>
  );
}

function EmptyHistory() {
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-1 px-6 text-center">
      <Clock size={24} className="mb-1 text-white/25" />
      <p className="text-sm font-medium text-white/70">No history yet</p>
      <p className="text-xs text-white/40">Your transcriptions will appear here</p>
    </div>
  );
}
