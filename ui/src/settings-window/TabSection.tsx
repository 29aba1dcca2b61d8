import { useId, type ReactNode } from "react";
import { noteText } from "./styles";

interface TabSectionProps {
  title: string;
  /** One sentence on what the section does. */
  line: string;
  children: ReactNode;
}

/** A titled part of a tab, with a sentence under its title. */
export function TabSection({ title, line, children }: TabSectionProps) {
  const titleId = useId();
  return (
    <section aria-labelledby={titleId} className="space-y-3">
      <div>
        <h3 id={titleId} className="text-sm font-semibold text-white">
          {title}
        </h3>
        <p className={noteText}>{line}</p>
      </div>
      {children}
    </section>
  );
}
