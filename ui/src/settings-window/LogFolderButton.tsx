import { useState } from "react";
import { openLogFolder } from "../bridge";
import { focusRing, refusalText } from "./styles";
import { Tooltip } from "./Tooltip";

/** Shows the folder of the log file in the file manager; says why when it cannot. */
export function LogFolderButton() {
  const [failure, setFailure] = useState<string | null>(null);

  const open = () => {
    setFailure(null);
    openLogFolder().catch((error: unknown) => setFailure(String(error)));
  };

  return (
    <div className="flex min-w-0 items-center gap-3">
      {failure && (
        <span role="alert" className={`min-w-0 ${refusalText}`}>
          {failure}
        </span>
      )}
      <Tooltip
        side="top"
        label="sonorix.log: each dictation's steps and every error, never a key or the text"
      >
        <button
          type="button"
          onClick={open}
          className={`shrink-0 rounded-md px-2 py-1 -mr-2 text-sm font-medium text-white/70 transition-colors hover:bg-white/10 hover:text-white ${focusRing}`}
        >
          Open Log Folder
        </button>
      </Tooltip>
    </div>
  );
}
