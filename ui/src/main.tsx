import { createRoot } from "react-dom/client";
import "./index.css";
import { DictationController } from "./dictation/DictationController";
import { OnboardingWizard } from "./onboarding";
import { RootView } from "./root/RootView";
import { SettingsModel } from "./settings";
import { SettingsWindow } from "./settings-window";

const settings = new SettingsModel();
const controller = new DictationController({ settings });

// Test builds let the end-to-end suite and the benchmarks read what the page holds.
if (window.__SONORIX__) {
  Object.assign(window.__SONORIX__, {
    state: () => ({
      dictation: controller.getState(),
      settings: settings.getState(),
      startPending: Reflect.get(controller, "startPending") as boolean,
    }),
  });
}

const container = document.getElementById("root");
if (!container) throw new Error("index.html has no #root element");
createRoot(container).render(
  <RootView
    settings={settings}
    controller={controller}
    renderSettingsWindow={(slot) => <SettingsWindow {...slot} />}
    renderOnboarding={(slot) => (
      <OnboardingWizard settings={slot.settings} controller={slot.controller} />
    )}
  />,
);
