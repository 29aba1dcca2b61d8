import { X } from "lucide-react";
import { m } from "motion/react";
import { useCallback, useEffect, useState, type MouseEvent } from "react";
import { ApiTab, useApiKeyForm } from "../api-key";
import { appWindow } from "../bridge";
import { useModel } from "../root/useModel";
import type { PasteTarget, SettingsModel } from "../settings";
import type { SettingsFile } from "../settings/settingsFile";
import { AdvancedTab } from "./AdvancedTab";
import { AudioTab } from "./AudioTab";
import { clearAllData } from "./clearAllData";
import { ClearDataDialog } from "./ClearDataDialog";
import { PolishTab } from "./PolishTab";
import { SettingsRail } from "./SettingsRail";
import { SETTINGS_TABS, settingsTabMemory, type SettingsTab, type TabMemory } from "./settingsTabs";
import { focusRing } from "./styles";
import type { AutostartRegistration } from "./toggleStartAtLogin";
import { useMicTest } from "./useMicTest";
import { VocabularyTab } from "./VocabularyTab";
import "./settingsWindow.css";

export interface SettingsWindowProps {
  isOpen: boolean;
  onClose: () => void;
  /** The tab to show on opening; without one the tab last used stays. */
  initialTab: SettingsTab | null;
  settings: SettingsModel;
  /** Where the last tab is kept between openings. */
  tabMemory?: TabMemory;
  /** The start-at-login registration (tests pass a fake). */
  registration?: AutostartRegistration;
  /** Starts the page over after "Clear All Data". */
  reload?: () => void;
  file?: SettingsFile;
  /** The program the last dictation went to, offered for the programs with their own paste keys. */
  pasteTarget?: PasteTarget | null;
}

// Pressing on the header, anywhere but on a button, moves the window.
function startDragging(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if ((event.target as Element).closest("button")) return;
  appWindow.startDragging().catch((error: unknown) => console.error("Failed to drag:", error));
}

/** The settings view: a rail of tabs, the tab's header and its scrolling content. */
export function SettingsWindow({
  isOpen,
  onClose,
  initialTab,
  settings,
  tabMemory = settingsTabMemory,
  registration,
  reload = () => window.location.reload(),
  file,
  pasteTarget = null,
}: SettingsWindowProps) {
  const { audioDevice } = useModel(settings);
  const [activeTab, setActiveTab] = useState<SettingsTab>(initialTab ?? tabMemory.tab);
  const [clearConfirmOpen, setClearConfirmOpen] = useState(false);
  const micTest = useMicTest(isOpen, audioDevice);
  const keyForm = useApiKeyForm(settings);

  const showTab = useCallback(
    (tab: SettingsTab) => {
      tabMemory.tab = tab;
      setActiveTab(tab);
    },
    [tabMemory],
  );

  useEffect(() => {
    if (isOpen && initialTab) showTab(initialTab);
  }, [isOpen, initialTab, showTab]);

  const closeDialog = useCallback(() => setClearConfirmOpen(false), []);
  const confirmClear = () => {
    setClearConfirmOpen(false);
    void clearAllData({ stopMicTest: () => micTest.stop(), reload, file });
  };

  if (!isOpen) return null;
  const title = SETTINGS_TABS.find((tab) => tab.id === activeTab)?.title ?? "";

  return (
    <div
      data-testid="settings-window"
      className="relative flex h-full w-full overflow-hidden rounded-2xl border border-white/10 bg-neutral-950 text-white"
    >
      <SettingsRail activeTab={activeTab} onSelect={showTab} />
      <div className="flex min-w-0 flex-1 flex-col">
        <header
          data-testid="settings-header"
          onMouseDown={startDragging}
          className="flex h-14 shrink-0 cursor-default items-center justify-between border-b border-white/10 pr-3 pl-6 select-none"
        >
          <h1 className="text-base font-semibold">{title}</h1>
          <button
            type="button"
            aria-label="Close settings"
            onClick={onClose}
            className={`rounded-md p-1.5 text-white/50 transition-colors hover:bg-white/10 hover:text-white ${focusRing}`}
          >
            <X size={18} />
          </button>
        </header>
        <m.div
          key={activeTab}
          role="tabpanel"
          id={`settings-panel-${activeTab}`}
          aria-labelledby={`settings-tab-${activeTab}`}
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          transition={{ duration: 0.15, ease: "easeOut" }}
          className="settings-scroll min-h-0 flex-1 overflow-y-auto px-6 py-5"
        >
          {activeTab === "audio" && <AudioTab settings={settings} micTest={micTest} />}
          {activeTab === "api" && <ApiTab settings={settings} keyForm={keyForm} />}
          {activeTab === "polish" && <PolishTab settings={settings} />}
          {activeTab === "vocabulary" && <VocabularyTab settings={settings} />}
          {activeTab === "advanced" && (
            <AdvancedTab
              settings={settings}
              pasteTarget={pasteTarget}
              registration={registration}
              onClearAllData={() => setClearConfirmOpen(true)}
            />
          )}
        </m.div>
      </div>
      {clearConfirmOpen && <ClearDataDialog onCancel={closeDialog} onConfirm={confirmClear} />}
    </div>
  );
}
