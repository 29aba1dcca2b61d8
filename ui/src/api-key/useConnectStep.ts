import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import type { LocalModels } from "../local-models";
import { useModel } from "../root/useModel";
import { LOCAL_PROVIDER, type SettingsModel } from "../settings";
import { hasKeyText, storeKeyInput } from "./ApiKeyForm";
import { checkServerAddress, DEFAULT_SERVER_URL } from "./serverAddress";
import { checkConnection, modelMissingSentence, type ConnectionResult } from "./connectionTest";

/** The wizard's bound: a key typed for Groq or OpenAI counts from 6 characters, spaces included. */
export const MIN_KEY_LENGTH = 6;

/**
 * Whether "Connect & Continue" acts: for "custom" when its address is one, for "On this
 * computer" once a model is on the computer, otherwise from the minimum key length on.
 */
export function canConnect(
  provider: string,
  keyInput: string,
  serverUrl = DEFAULT_SERVER_URL,
  modelOnComputer = false,
): boolean {
  if (provider === LOCAL_PROVIDER) return modelOnComputer;
  if (provider === "custom") return checkServerAddress(serverUrl.trim()).ok;
  return keyInput.length >= MIN_KEY_LENGTH;
}

/** What the wizard says when the check stops it, one sentence; null when it may go on. */
export function connectProblem(result: ConnectionResult, model: string): string | null {
  switch (result) {
    case "success":
    case "reachable":
      return null;
    case "model-missing":
      return modelMissingSentence(model);
    case "rejected":
      return "The provider did not accept this key: check it and try again.";
    case "unreachable":
      return "The provider could not be reached: check the internet connection and try again.";
    case "refused":
      return "The key was not sent: check the server address.";
  }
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
  /** Why the last "Connect & Continue" stayed on the step, one sentence; null otherwise. */
  problem: string | null;
  /**
   * For Groq and OpenAI first checks a typed key against the provider's model listing, with
   * the chosen model; then stores a key that holds more than whitespace, exactly as typed, for
   * the selected provider (it becomes the active key). A custom server is not asked: it may be
   * set up later, but its address is kept as the user's. "On this computer" stores no key: it
   * makes sure the model in use is one on the computer. Resolves true when the wizard may go on; false when the button does not act,
   * the check found a problem (then in `problem`) or the store failed (on the console).
   */
  connect: () => Promise<boolean>;
}

const NO_MODELS = { subscribe: () => () => {}, getState: () => null };

/**
 * The key part of the wizard's "api" step; it starts empty each time the step's view appears.
 * `localModels` is the models list the step shows under "On this computer".
 */
export function useConnectStep(settings: SettingsModel, localModels?: LocalModels): ConnectStep {
  const { apiProvider: provider, sttModel, customServerUrl } = useModel(settings);
  const models = localModels ?? NO_MODELS;
  // The listing's state, so that the button acts as soon as a model arrives.
  useSyncExternalStore(models.subscribe, models.getState);
  const modelOnComputer = localModels?.hasInstalledModel() ?? false;
  const [keyInput, setKeyInputState] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const setKeyInput = useCallback((value: string) => {
    setKeyInputState(value);
    setProblem(null);
  }, []);
  // A problem found with one model says nothing about the next one chosen.
  useEffect(() => setProblem(null), [provider, sttModel]);
  const [keyVisible, setKeyVisible] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);
  const enabled = canConnect(provider, keyInput, customServerUrl, modelOnComputer);
  return {
    keyInput,
    setKeyInput,
    keyVisible,
    toggleKeyVisible: () => setKeyVisible((visible) => !visible),
    guideOpen,
    openGuide: () => setGuideOpen(true),
    closeGuide: () => setGuideOpen(false),
    canConnect: enabled,
    problem,
    connect: async () => {
      if (!enabled) return false;
      setProblem(null);
      if (provider === LOCAL_PROVIDER) return (await localModels?.ensureModelInUse()) ?? false;
      if (provider === "custom") await settings.setSetting("customServerUrl", customServerUrl);
      if (provider !== "custom" && hasKeyText(keyInput)) {
        const { result } = await checkConnection(keyInput, provider, sttModel);
        const found = connectProblem(result, sttModel);
        if (found) {
          setProblem(found);
          return false;
        }
      }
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
