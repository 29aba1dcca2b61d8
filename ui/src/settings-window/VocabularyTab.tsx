import type { SettingsModel } from "../settings";
import { ReplacementRules } from "./ReplacementRules";
import { VocabularyTerms } from "./VocabularyTerms";

/** The user's own words: terms the services should spell as written, and replacement rules. */
export function VocabularyTab({ settings }: { settings: SettingsModel }) {
  return (
    <div className="space-y-8">
      <VocabularyTerms settings={settings} />
      <ReplacementRules settings={settings} />
    </div>
  );
}
