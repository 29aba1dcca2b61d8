import { useState } from "react";
import { openLogFolder } from "../bridge";
import { focusRing, noteText, quietButton, refusalText } from "./styles";

/** The way to the log file: what it holds, and a button that shows its folder. */
export function LogFolderRow() {
  const [failure, setFailure] = useState<string | null>(null);

  const open = () => {
    setFailure(null);
    openLogFolder().catch((error: unknown) => setFailure(String(error)));
  };

  return (
    <div className="flex items-center gap-3">
      <p className={`min-w-0 flex-1 ${noteText}`}>
        The log (sonorix.log) has each dictation&apos;s steps with their times and every error with
        its cause; never a key or what you dictated.
        {failure && (
          <span role="alert" className={`block ${refusalText}`}>
            {failure}
          </span>
        )}
      </p>
      <button type="button" onClick={open} className={`${quietButton} ${focusRing}`}>
        Open Log Folder
      </button>
    </div>
  );
}
