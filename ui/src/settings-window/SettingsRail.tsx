import { BookA, KeyRound, Mic, Monitor, Settings, Sparkles, type LucideIcon } from "lucide-react";
import { SETTINGS_TABS, type SettingsTab } from "./settingsTabs";
import { focusRing } from "./styles";
import { Tooltip } from "./Tooltip";

const TAB_ICONS: Record<SettingsTab, LucideIcon> = {
  audio: Mic,
  api: KeyRound,
  polish: Sparkles,
  vocabulary: BookA,
  advanced: Monitor,
};

interface SettingsRailProps {
  activeTab: SettingsTab;
  onSelect: (tab: SettingsTab) => void;
}

/** The narrow rail: a gear tile, then one icon button per tab. */
export function SettingsRail({ activeTab, onSelect }: SettingsRailProps) {
  return (
    <nav className="flex w-16 shrink-0 flex-col items-center gap-2 border-r border-white/10 bg-black/40 py-3">
      <span
        aria-hidden
        className="mb-3 flex h-10 w-10 items-center justify-center rounded-xl bg-gradient-to-br from-blue-500 to-purple-600 text-white"
      >
        <Settings size={20} />
      </span>
      <div role="tablist" aria-label="Settings" aria-orientation="vertical" className="contents">
        {SETTINGS_TABS.map(({ id, name }) => {
          const Icon = TAB_ICONS[id];
          const active = id === activeTab;
          return (
            <Tooltip key={id} side="right" label={name}>
              <button
                type="button"
                role="tab"
                id={`settings-tab-${id}`}
                aria-selected={active}
                aria-controls={`settings-panel-${id}`}
                aria-label={name}
                data-tab={id}
                onClick={() => {
                  console.log("TabButton clicked:", id, active ? "active" : "inactive");
                  onSelect(id);
                }}
                className={`flex h-10 w-10 items-center justify-center rounded-xl transition-colors ${focusRing} ${
                  active
                    ? "bg-white/10 text-white"
                    : "text-white/45 hover:bg-white/5 hover:text-white/80"
                }`}
              >
                <Icon size={20} aria-hidden />
              </button>
            </Tooltip>
          );
        })}
      </div>
    </nav>
  );
}
