import { useState } from "react";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { hasKeyText, storeKeyInput } from "./ApiKeyForm";

/** The wizard's bound: a key typed for Groq or OpenAI counts from 6 characters, spaces included. */
export const MIN_KEY_LENGTH = 6;

/** Whether "Connect & Continue" acts: always for "custom", otherwise from the minimum length on. */
export function canConnect(provider: string, keyInput: string): boolean {
  return provider === "custom" || keyInput.length >= MIN_KEY_LENGTH;
}

export interface ConnectStep {
  keyInput: string;
  setKeyInput: (value: string) => void;
  keyVisible: boolean;
  toggleKeyVisible: () => void;
  guideOpen: boolean;
  openGuide: () => void;
  closeGuide: () => void;
  /** True exactly when connect() acts. */
  canConnect: boolean;
  /**
   * Stores a key that holds more than whitespace, exactly as typed, for the selected provider
   * (it becomes the active key). Resolves true when the wizard may go on; false when the button
   * does not act or the store failed (the failure is already on the console).
   */
  connect: () => Promise<boolean>;
}

/** The key part of the wizard's "api" step; it starts empty each time the step's view appears. */
export function useConnectStep(settings: SettingsModel): ConnectStep {
  const provider = useModel(settings).apiProvider;
  const [keyInput, setKeyInput] = useState("");
  const [keyVisible, setKeyVisible] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const enabled = canConnect(provider, keyInput);
  return {
    keyInput,
    setKeyInput,
    keyVisible,
    toggleKeyVisible: () => setKeyVisible((visible) => !visible),
    guideOpen,
    openGuide: () => setGuideOpen(true),
    closeGuide: () => setGuideOpen(false),
    canConnect: enabled,
    connect: async () => {
      if (!enabled) return false;
      if (!hasKeyText(keyInput)) return true;
      try {
        await storeKeyInput(settings, provider, keyInput);
        return true;
      } catch {
        return false;
      }
    },
  };
}
