import { Check, Copy } from "lucide-react";

/**
 * The copy icon, or a check mark once copied. Both stay in the page and one is hidden, so the
 * swap adds and removes no elements (see `OverlayBar`).
 */
export function CopyStateIcon({
  copied,
  size,
  checkClassName,
}: {
  copied: boolean;
  size: number;
  checkClassName?: string;
}) {
  return (
    <>
      <span hidden={!copied} className="flex">
        <Check size={size} className={checkClassName} />
      </span>
      <span hidden={copied} className="flex">
        <Copy size={size} />
      </span>
    </>
  );
}
