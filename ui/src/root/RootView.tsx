import { AnimatePresence } from "motion/react";
import { useEffect, useMemo, type ReactNode } from "react";
import { quitApp } from "../bridge";
import type { DictationController, SettingsTab } from "../dictation/DictationController";
import { HistoryPanel } from "../history/HistoryPanel";
import { HotkeyNotice } from "../hotkey/HotkeyNotice";
import { DeliveryNotice } from "../overlay/DeliveryNotice";
import { ConsentNotice } from "../overlay/ConsentNotice";
import { OverlayBar, type OverlayActions } from "../overlay/OverlayBar";
import type { PasteTarget, SettingsModel } from "../settings";
import { MotionProvider } from "./MotionProvider";
import { useModel } from "./useModel";
import { useWindowSizing } from "./useWindowSizing";

export interface SettingsWindowSlot {
  isOpen: boolean;
  initialTab: SettingsTab | null;
  onClose: () => void;
  settings: SettingsModel;
  /** The program the last dictation went to, which the settings can give its own paste keys. */
  pasteTarget: PasteTarget | null;
}

export interface OnboardingSlot {
  settings: SettingsModel;
  controller: DictationController;
}

export interface RootViewProps {
  settings: SettingsModel;
  controller: DictationController;
  /** Draws the settings window; the window has the settings size whenever it is called. */
  renderSettingsWindow?: (slot: SettingsWindowSlot) => ReactNode;
  /** Draws the first-run wizard in place of everything else. */
  renderOnboarding?: (slot: OnboardingSlot) => ReactNode;
}

/** Decides what the one window shows and how large it is. */
export function RootView(props: RootViewProps) {
  return (
    <MotionProvider>
      <RootContent {...props} />
    </MotionProvider>
  );
}

function RootContent({
  settings,
  controller,
  renderSettingsWindow,
  renderOnboarding,
}: RootViewProps) {
  const prefs = useModel(settings);
  const dictation = useModel(controller);
  const settingsSized = useWindowSizing({
    settingsOpen: dictation.settingsOpen,
    historyOpen: dictation.historyOpen,
    hasCompletedOnboarding: prefs.hasCompletedOnboarding,
    isLoading: prefs.isLoading,
  });

  useEffect(() => {
    void settings.loadSettings();
    void controller.start();
    return () => controller.dispose();
  }, [settings, controller]);

  const actions = useMemo<OverlayActions>(
    () => ({
      toggleRecording: () => void controller.toggleRecording(),
      cancelRecording: () => void controller.cancelRecording(),
      copyDisplayedText: () => void controller.copyDisplayedText(),
      copyLastOutput: () => void controller.copyLastOutput(),
      retry: () => void controller.retry(),
      cancelProcessing: () => void controller.cancelProcessing(),
      dismissTake: () => controller.dismissTake(),
      pasteNow: () => void controller.pasteElsewhereTextNow(),
      openSettings: () => controller.openSettings(),
      openHistory: () => controller.openHistory(),
      quit: () => void quitApp().catch((error: unknown) => console.error("Failed to quit:", error)),
    }),
    [controller],
  );

  if (!dictation.visible) return null;

  if (!prefs.isLoading && !prefs.hasCompletedOnboarding) {
    return <main className="fixed inset-0">{renderOnboarding?.({ settings, controller })}</main>;
  }

  return (
    <main className="fixed inset-0">
      {!dictation.settingsOpen && (
        <OverlayBar
          state={dictation}
          levelSignal={controller.levelSignal}
          isLoading={prefs.isLoading}
          actions={actions}
        />
      )}
      {!dictation.settingsOpen && <HotkeyNotice />}
      {!dictation.settingsOpen && dictation.consentNote && (
        <ConsentNotice note={dictation.consentNote} />
      )}
      <AnimatePresence>
        {dictation.injectionNote && (
          <DeliveryNotice key="delivery-notice" note={dictation.injectionNote} />
        )}
        {dictation.polishNote && !dictation.injectionNote && (
          <DeliveryNotice key="polish-notice" title="Polish Failed" note={dictation.polishNote} />
        )}
      </AnimatePresence>
      {dictation.settingsOpen &&
        settingsSized &&
        renderSettingsWindow?.({
          isOpen: true,
          initialTab: dictation.settingsInitialTab,
          onClose: () => controller.closeSettings(),
          settings,
          pasteTarget: dictation.pasteTarget,
        })}
      <HistoryPanel isOpen={dictation.historyOpen} onClose={() => controller.closeHistory()} />
      {(dictation.settingsOpen || dictation.historyOpen) && dictation.ownWindowNote && (
        <p
          role="status"
          className="fixed top-3 left-1/2 z-[100] -translate-x-1/2 rounded-full border border-white/10 bg-neutral-900/95 px-4 py-1.5 text-xs font-medium text-white shadow-lg"
        >
          {dictation.ownWindowNote}
        </p>
      )}
    </main>
  );
}
