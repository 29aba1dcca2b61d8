import { defaultModelFor } from "../api-key/providerChoices";
import { customServerArguments } from "../api-key/serverAddress";
import { appWindow, CoreCommand, CoreEvent, invoke, listen, type UnlistenFn } from "../bridge";
import { writeClipboardText } from "../clipboard/writeClipboardText";
import { addHistoryRecord, type NewHistoryRecord } from "../history/historyStore";
import { desktopSession } from "../hotkey/desktopBinding";
import { HoldToTalk } from "../hotkey/holdToTalk";
import { hotkeyModel, type HotkeyModel } from "../hotkey/HotkeyModel";
import { polishAvailable, polishProvider } from "../local-models/polishRoute";
import {
  LOCAL_PROVIDER,
  programsArgument,
  type PasteTarget,
  type SettingsModel,
} from "../settings";
import { LevelStore, type LevelSignal } from "../overlay/levelSignal";
import { sounds as defaultSounds, type Sounds } from "../sound/sounds";
import {
  classifyError,
  RATE_LIMIT_SECONDS,
  READY_TO_RETRY,
  serverMessage,
} from "./errorClassification";
import { OverlayBand } from "./overlayBand";
import { advance, isWorking, newTake, type Take } from "./takeMachine";
import { applySpokenPunctuation } from "./spokenPunctuation";
import { vocabularyHint } from "./vocabularyHint";
import { applyReplacements } from "./vocabularyReplacements";

export type SettingsTab = "audio" | "api" | "polish" | "vocabulary" | "advanced";

export interface DictationError {
  message: string;
  canRetry: boolean;
  /** The server's own short message, shown under the error. */
  detail?: string;
  /** Seconds left of a rate-limit wait, only while the countdown runs. */
  retryAfter?: number;
}

/** A dictation tried in the wizard: transcribed and shown there, never pasted. */
export interface TestDictation {
  stage: "recording" | "transcribing" | "done" | "failed";
  /** The text once done, the error's message once failed. */
  text: string;
}

/** A window as the core describes it (on desktops that tell which window has the focus). */
export interface WindowInfo {
  id: string;
  title: string;
  terminal: boolean;
}

/** A text that was ready while another window than the one it was meant for had the focus. */
export interface ElsewhereText {
  text: string;
  /** The title of the window where the dictation started. */
  meantFor: string;
}

export interface DictationState {
  visible: boolean;
  recording: boolean;
  processing: boolean;
  level: number;
  displayText: string;
  elapsedSeconds: number;
  error: DictationError | null;
  injectionNote: string | null;
  /** Notice that polish failed and the transcript was delivered as spoken. */
  polishNote: string | null;
  /** While the desktop asks the user whether Sonorix may paste: what the dialog is for. */
  consentNote: string | null;
  copyStatus: "idle" | "copied";
  lastOutput: string;
  settingsOpen: boolean;
  settingsInitialTab: SettingsTab | null;
  historyOpen: boolean;
  /** The program the last text went to, when the desktop told. */
  pasteTarget: PasteTarget | null;
  /** One line in the settings or the history: the hotkey does not dictate while they show. */
  ownWindowNote: string | null;
  testDictation: TestDictation | null;
  elsewhere: ElsewhereText | null;
}

export const OWN_WINDOW_NOTE = "Close the settings to dictate";
export const INJECTION_NOTE = "Could not type text. Copied to clipboard instead.";
export const API_KEY_REQUIRED = "API key required";
export const POLISH_FAILED_NOTE = "The text was delivered as transcribed.";
export const GNOME_CONSENT_NOTE =
  "GNOME asks whether Sonorix may paste for you: turn on “Allow remote interaction”, then choose Share.";
export const CONSENT_NOTE = "Your desktop asks whether Sonorix may paste for you: allow it.";
/** Shown when the microphone could not be opened, so nobody speaks into a recording that never began. */
export const MICROPHONE_UNAVAILABLE = "Microphone unavailable. Check your input device.";

const KEY_REQUIRED_MS = 800;
const COPIED_MS = 2000;
const HIDE_AFTER_COPY_MS = 1000;
const NOTE_MS = 3000;
/** How long the overlay shows that the hotkey is not held before the settings open. */
const HOTKEY_NOTICE_MS = 1500;
const COUNTDOWN_STEP_MS = 1000;
/** A desktop that grants the paste keys without asking answers well within this. */
const CONSENT_NOTE_DELAY_MS = 150;

export interface DictationDeps {
  settings: SettingsModel;
  sounds?: Sounds;
  writeClipboard?: (text: string) => Promise<void>;
  addHistory?: (record: NewHistoryRecord) => Promise<void>;
  hotkey?: HotkeyModel;
}

export function initialDictationState(): DictationState {
  return {
    visible: true,
    recording: false,
    processing: false,
    level: 0,
    displayText: "",
    elapsedSeconds: 0,
    error: null,
    injectionNote: null,
    polishNote: null,
    consentNote: null,
    copyStatus: "idle",
    lastOutput: "",
    settingsOpen: false,
    settingsInitialTab: null,
    historyOpen: false,
    pasteTarget: null,
    ownWindowNote: null,
    testDictation: null,
    elsewhere: null,
  };
}

/** How long after a dictation the next one into the same window continues its sentence run. */
export const FOLLOW_ON_MS = 2 * 60 * 1000;
const SENTENCE_END = /[.!?…]["'”’)\]]*$/;

/** A server the user runs: nothing answering there names that server, not the internet. */
const isOwnServer = (provider: string) => ["custom", "ollama"].includes(provider.toLowerCase());

const errorText = (reason: unknown) =>
  typeof reason === "string" ? reason : reason instanceof Error ? reason.message : String(reason);

/** Keeps a key out of a text that is about to be logged (providers echo keys back). */
function withoutKey(text: string, key: string | null): string {
  return key ? text.split(key).join("[key]") : text;
}

/**
 * One dictation cycle at a time: hotkey → record → transcribe → spoken punctuation and the
 * user's replacements → (polish) → deliver, with the overlay's state, timers and notices. Every
 * handler reads the settings and its own state at the moment it runs.
 */
export class DictationController {
  private state: DictationState = initialDictationState();
  private readonly levelStore = new LevelStore();
  private readonly listeners = new Set<() => void>();
  private readonly settings: SettingsModel;
  private readonly sounds: Sounds;
  private readonly writeClipboard: (text: string) => Promise<void>;
  private readonly addHistory: (record: NewHistoryRecord) => Promise<void>;

  private recordingStartedAt = 0;
  private ticker: ReturnType<typeof setTimeout> | null = null;
  private countdown: ReturnType<typeof setInterval> | null = null;
  private readonly oneShots = new Set<ReturnType<typeof setTimeout>>();
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;
  private noteTimer: ReturnType<typeof setTimeout> | null = null;
  private polishNoteTimer: ReturnType<typeof setTimeout> | null = null;
  /** Set while a paste runs; the desktop may ask the user for consent meanwhile. */
  private pasting = false;
  private consentTimer: ReturnType<typeof setTimeout> | null = null;
  /** Stopped takes still being worked on, in the order they were spoken; the first one runs. */
  private readonly queue: Take[] = [];
  /** Takes whose step failed, kept for Retry until the user dismisses them; the first is shown. */
  private readonly failed: Take[] = [];
  private working = false;
  /** The wizard's hotkey step shows: a press there runs a test dictation. */
  private hotkeyTryOn = false;
  /** The recording that runs is a test dictation. */
  private recordingIsTest = false;
  private ownWindowNoteTimer: ReturnType<typeof setTimeout> | null = null;
  /** The window with the focus when the running recording started (asked, not yet answered). */
  private recordingTarget: Promise<WindowInfo | null> = Promise.resolve(null);
  /** The last text pasted, where and when: a dictation that follows it may need a space. */
  private lastDelivery: { windowId: string; at: number; text: string } | null = null;
  /** Whether the core was last told that takes are being processed. */
  private toldProcessing = false;
  private startPending = false;
  private readonly band = new OverlayBand(() =>
    this.command(CoreCommand.setOverlayTopmost, { topmost: false }),
  );
  private readonly hotkey: HotkeyModel;
  private readonly hold = new HoldToTalk();
  private hotkeyApplied = false;
  private subscriptions: UnlistenFn[] = [];
  private active = false;
  private generation = 0;
  private lastMaxDuration: number;

  constructor(deps: DictationDeps) {
    this.settings = deps.settings;
    this.sounds = deps.sounds ?? defaultSounds;
    this.writeClipboard = deps.writeClipboard ?? writeClipboardText;
    this.addHistory = deps.addHistory ?? ((record) => addHistoryRecord(record));
    this.lastMaxDuration = this.settings.getState().maxDuration;
    this.hotkey = deps.hotkey ?? hotkeyModel;
  }

  getState = (): DictationState => this.state;

  /** The live input level, for meters that draw at their own frame rate. */
  get levelSignal(): LevelSignal {
    return this.levelStore;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<DictationState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  // --- life of the root view -------------------------------------------------------------

  /** Subscribes to the core's events; resolves once every subscription is in place. */
  async start(): Promise<void> {
    if (this.active) return;
    this.active = true;
    const generation = ++this.generation;
    const handlers: [string, (payload: unknown) => void][] = [
      [CoreEvent.hotkeyPressed, () => void this.onHotkey()],
      [CoreEvent.hotkeyReleased, () => this.onHotkeyReleased()],
      [CoreEvent.escapePressed, () => void this.onEscape()],
      [CoreEvent.audioLevel, (payload) => this.onLevel(payload)],
      [CoreEvent.openSettings, () => this.openSettings()],
      [CoreEvent.openHistory, () => this.openHistory()],
      [CoreEvent.togglePolish, () => void this.togglePolish()],
      [CoreEvent.pasteConsentRequested, () => this.onConsentRequested()],
    ];
    const unlistenSettings = this.settings.subscribe(() => this.onSettingsChanged());
    this.subscriptions.push(unlistenSettings);
    this.applyHotkeyOnceLoaded();
    const unlisteners = await Promise.all(
      handlers.map(([event, handle]) => listen(event, ({ payload }) => handle(payload))),
    );
    // Disposed (and perhaps started again) meanwhile: these subscriptions are stale.
    if (generation === this.generation && this.active) this.subscriptions.push(...unlisteners);
    else for (const unlisten of unlisteners) unlisten();
  }

  /** Drops the subscriptions and stops every timer. */
  dispose(): void {
    this.active = false;
    for (const unlisten of this.subscriptions.splice(0)) unlisten();
    this.stopTicker();
    this.stopCountdown();
    this.band.dispose();
    for (const timer of this.oneShots) clearTimeout(timer);
    this.oneShots.clear();
    if (this.copiedTimer) clearTimeout(this.copiedTimer);
    if (this.noteTimer) clearTimeout(this.noteTimer);
    if (this.polishNoteTimer) clearTimeout(this.polishNoteTimer);
    if (this.consentTimer) clearTimeout(this.consentTimer);
    if (this.ownWindowNoteTimer) clearTimeout(this.ownWindowNoteTimer);
  }

  /** The wizard's hotkey step comes (true) or goes (false). */
  setHotkeyTry(on: boolean): void {
    this.hotkeyTryOn = on;
    if (!on && this.state.testDictation) this.update({ testDictation: null });
  }

  /**
   * What a press that would start a recording does while Sonorix's own window shows something
   * else than the overlay: the wizard's hotkey step tries the hotkey, the rest of the wizard and
   * the settings and the history take no dictation.
   */
  private pressInOwnWindow(): "dictate" | "test" | "refuse" | "ignore" {
    const { isLoading, hasCompletedOnboarding } = this.settings.getState();
    if (!isLoading && !hasCompletedOnboarding) return this.hotkeyTryOn ? "test" : "ignore";
    if (this.state.settingsOpen || this.state.historyOpen) return "refuse";
    return "dictate";
  }

  private showOwnWindowNote(): void {
    if (this.ownWindowNoteTimer) clearTimeout(this.ownWindowNoteTimer);
    this.update({ ownWindowNote: OWN_WINDOW_NOTE });
    this.ownWindowNoteTimer = setTimeout(() => {
      this.ownWindowNoteTimer = null;
      this.update({ ownWindowNote: null });
    }, NOTE_MS);
  }

  // --- events ----------------------------------------------------------------------------

  async onHotkey(): Promise<void> {
    // A recorder is taking the combination: the press is not meant for dictation.
    if (this.hotkey.getState().capturing) return;
    const pressedAt = Date.now();
    if (this.state.recording) {
      this.hold.clear();
      return this.toggleRecording();
    }
    // A press while earlier takes are processed starts the next recording at once.
    if (this.startPending) return;
    const use = this.pressInOwnWindow();
    if (use === "ignore") return;
    if (use === "refuse") return this.showOwnWindowNote();
    this.recordingIsTest = use === "test";

    this.hold.started(pressedAt, this.settings.getState().hotkeyMode);
    this.startPending = true;
    try {
      if (!this.recordingIsTest) {
        console.log("[DEBUG] Showing overlay without focus steal");
        this.band.keep();
        await this.command(CoreCommand.showOverlayNoFocus);
        this.update({ visible: true });
      }
      const ready = await this.keyAtHandOrNoneNeeded();
      const keyState = !this.settings.needsApiKey() ? "Not needed" : ready ? "Present" : "Missing";
      console.log("[DEBUG] Hotkey pressed. API Key:", keyState);
      if (ready) {
        await this.beginRecording({ fromOverlay: false });
      } else {
        console.log("[DEBUG] No API key found, showing feedback and opening settings");
        if (this.recordingIsTest) {
          this.update({ testDictation: { stage: "failed", text: API_KEY_REQUIRED } });
          return;
        }
        this.showError({ message: API_KEY_REQUIRED, canRetry: false });
        this.after(KEY_REQUIRED_MS, () =>
          this.update({ settingsInitialTab: "api", settingsOpen: true, error: null }),
        );
      }
    } finally {
      this.startPending = false;
    }
    if (!this.state.recording) this.hold.clear();
    else if (this.hold.recordingStarted() === "stop") await this.toggleRecording();
  }

  /** Hold to talk: the release of the press that started the recording may stop it. */
  private onHotkeyReleased(): void {
    if (this.hotkey.getState().capturing) return;
    if (this.hold.released(Date.now(), this.state.recording) === "stop") {
      void this.toggleRecording();
    }
  }

  private async onEscape(): Promise<void> {
    if (this.state.recording) {
      console.log("[DEBUG] ESC pressed - canceling recording");
      await this.cancelRecording();
      return;
    }
    await this.cancelProcessing();
  }

  private onLevel(payload: unknown): void {
    if (typeof payload === "number" && Number.isFinite(payload)) {
      // About 100 readings a second: they reach the meters through `levelSignal`, and the state
      // takes the value without notifying, so no reading re-renders the page on its own.
      const level = Math.min(1, payload * 5);
      this.levelStore.set(level);
      this.state = { ...this.state, level };
    }
  }

  /** The active key; when there is none, the keys are read from the key store again first. */
  private async activeKeyReadAgainIfNone(): Promise<string | null> {
    return this.settings.getActiveApiKey() ?? (await this.settings.reloadProviderKeys());
  }

  /** Whether a dictation may start: a key is at hand, or the provider needs none. */
  private async keyAtHandOrNoneNeeded(): Promise<boolean> {
    if (!this.settings.needsApiKey()) return true;
    return Boolean(await this.activeKeyReadAgainIfNone());
  }

  /**
   * Shows the window with the focus, opening `patch`'s view in it; during the first-run wizard
   * the wizard itself comes forward, left as it is.
   */
  private async bringForward(patch: Partial<DictationState>): Promise<void> {
    const { isLoading, hasCompletedOnboarding } = this.settings.getState();
    if (!isLoading && !hasCompletedOnboarding) patch = {};
    try {
      await appWindow.show();
      await appWindow.setFocus();
    } catch (error) {
      console.error("Failed to show window:", error);
    }
    this.update({ visible: true, ...patch });
  }

  /**
   * Once the settings have loaded: the stored hotkey is put in force. When it cannot be held the
   * overlay says so, and the settings then open on the audio tab with the hotkey box.
   */
  private applyHotkeyOnceLoaded(): void {
    const { isLoading, hotkey } = this.settings.getState();
    if (this.hotkeyApplied || isLoading) return;
    this.hotkeyApplied = true;
    void this.hotkey.applyStored(hotkey).then(() => {
      if (!this.active || !this.hotkey.getState().problem) return;
      if (!this.settings.getState().hasCompletedOnboarding) return;
      this.after(HOTKEY_NOTICE_MS, () =>
        this.update({ settingsInitialTab: "audio", settingsOpen: true, visible: true }),
      );
    });
  }

  /** The tray's switch; it stays off while polish has nowhere to go. */
  private async togglePolish(): Promise<void> {
    const state = this.settings.getState();
    if (!polishAvailable(state)) {
      console.log("[DEBUG] Polish needs a chat server under the provider On this computer");
      return;
    }
    await this.settings.setSetting("polishEnabled", !state.polishEnabled);
  }

  private onSettingsChanged(): void {
    this.applyHotkeyOnceLoaded();
    const { maxDuration } = this.settings.getState();
    if (maxDuration === this.lastMaxDuration) return;
    this.lastMaxDuration = maxDuration;
    this.checkAutomaticStop();
  }

  // --- operations offered to the overlay ----------------------------------------------------

  /** The record/stop button, the hotkey during a recording, Retry and the automatic stop. */
  async toggleRecording(): Promise<void> {
    const ready = !this.settings.needsApiKey()
      ? true
      : this.state.recording
        ? Boolean(this.settings.getActiveApiKey())
        : await this.keyAtHandOrNoneNeeded();
    if (!ready) {
      console.log("[DEBUG] toggleRecording: No API key found in ref");
      this.update({ settingsOpen: true });
      return;
    }
    if (this.state.recording) return this.stopAndProcess();
    if (this.startPending) return;
    this.startPending = true;
    try {
      await this.beginRecording({ fromOverlay: true });
    } finally {
      this.startPending = false;
    }
  }

  async cancelRecording(): Promise<void> {
    if (!this.state.recording) return;
    this.hold.clear();
    this.stopTicker();
    this.update({ recording: false, elapsedSeconds: 0, displayText: "" });
    if (this.recordingIsTest) this.update({ testDictation: null });
    try {
      await invoke(CoreCommand.stopRecording);
    } catch (error) {
      console.error("Error stopping recording:", error);
    }
    // Nothing to read: let go at once, unless earlier takes are still being processed.
    if (this.queue.length === 0) await this.band.letGoNow();
    this.syncProcessing();
    this.showFailedWhenIdle();
  }

  /** Sends the shown failed take again (with the settings as they are now); else records. */
  async retry(): Promise<void> {
    const take = this.failed[0];
    // A key mended since the failure is read from the key store (it may have been set anywhere).
    if (take) await this.settings.reloadProviderKeys();
    const keyMissing = this.settings.needsApiKey() && !this.settings.getActiveApiKey();
    if (!take || this.state.recording || keyMissing) {
      this.update({ error: null });
      return this.toggleRecording();
    }
    this.failed.shift();
    this.showError(null);
    advance(take, "retried");
    this.band.keep();
    await this.command(CoreCommand.setOverlayTopmost, { topmost: true });
    await this.enqueue(take);
  }

  /** Lets the shown failed take go. */
  dismissTake(): void {
    const take = this.failed.shift();
    if (take) {
      advance(take, "dismissed");
      this.forget(take);
    }
    this.showError(null);
    this.showFailedWhenIdle();
  }

  /** Escape or the cancel button while a take is processed: it stops at once and is kept. */
  async cancelProcessing(): Promise<void> {
    const take = this.queue[0];
    // A paste that has begun is not taken back: the text would arrive and be kept for Retry.
    if (!take || !isWorking(take.stage) || take.stage === "delivering") return;
    take.attempt += 1; // whatever the running step answers now is ignored
    this.failTake(take, "Cancelled");
    await this.command(CoreCommand.cancelProcessing);
  }

  async copyDisplayedText(): Promise<void> {
    const text = this.state.displayText;
    if (!text || !(await this.copy(text))) return;
    this.after(HIDE_AFTER_COPY_MS, async () => {
      try {
        await appWindow.hide();
      } catch (error) {
        console.error("Failed to hide window:", error);
      }
      this.update({ visible: false });
    });
  }

  async copyLastOutput(): Promise<void> {
    if (this.state.lastOutput) await this.copy(this.state.lastOutput);
  }

  /** The tray's Settings, the overlay menu's and `sonorix --settings`: the settings take the keyboard. */
  openSettings(): void {
    void this.bringForward({ settingsOpen: true });
  }

  /** The tray's History, the overlay menu's and `sonorix --history`: the history comes forward. */
  openHistory(): void {
    void this.bringForward({ historyOpen: true });
  }

  closeSettings(): void {
    this.update({ settingsOpen: false, settingsInitialTab: null });
  }

  closeHistory(): void {
    this.update({ historyOpen: false });
  }

  // --- the cycle -------------------------------------------------------------------------------

  private async beginRecording({ fromOverlay }: { fromOverlay: boolean }): Promise<void> {
    this.band.keep();
    this.recordingTarget = this.recordingIsTest ? Promise.resolve(null) : this.focusedWindow();
    if (fromOverlay) await this.command(CoreCommand.setOverlayTopmost, { topmost: true });
    this.stopCountdown();
    this.update({ displayText: "", elapsedSeconds: 0, error: null, elsewhere: null });
    if (!fromOverlay) console.log("[DEBUG] Starting recording with system default audio device");
    this.prepareLocalModel();
    try {
      await invoke(CoreCommand.startRecording, { deviceId: null });
    } catch (error) {
      console.error("Failed to start recording:", error);
      this.showError({ message: MICROPHONE_UNAVAILABLE, canRetry: true });
      this.band.letGoLater();
      return;
    }
    this.update({
      recording: true,
      processing: false,
      ...(this.recordingIsTest && { testDictation: { stage: "recording", text: "" } }),
    });
    this.startTicker();
    const { audioFeedbackEnabled, audioFeedbackVolume } = this.settings.getState();
    if (audioFeedbackEnabled) this.sounds.playStartSound(audioFeedbackVolume);
  }

  /**
   * Under "On this computer" the core loads the model while the user speaks; the recording does
   * not wait for it, and a failure shows later, in the transcription.
   */
  private prepareLocalModel(): void {
    const { apiProvider, localModel } = this.settings.getState();
    if (apiProvider !== LOCAL_PROVIDER) return;
    invoke(CoreCommand.prepareLocalModel, { model: localModel }).catch((error: unknown) =>
      console.error("Failed to prepare the local model:", error),
    );
  }

  private async stopAndProcess(): Promise<void> {
    (document.activeElement as HTMLElement | null)?.blur?.();
    const duration = Math.floor((Date.now() - this.recordingStartedAt) / 1000);
    this.stopTicker();
    this.update({ recording: false, processing: true });
    const feedback = this.settings.getState();
    if (feedback.audioFeedbackEnabled) this.sounds.playStopSound(feedback.audioFeedbackVolume);
    let id: string | null = null;
    try {
      await invoke(CoreCommand.stopRecording);
      // A copy of the samples: the next recording may start before this take is transcribed.
      id = (await invoke<string | null>(CoreCommand.keepTake)) ?? null;
    } catch (error) {
      console.error("Failed to keep the take:", error);
    }
    const test = this.recordingIsTest;
    if (test) this.update({ testDictation: { stage: "transcribing", text: "" } });
    const target = await this.recordingTarget;
    await this.enqueue(newTake(id, duration, test, target));
  }

  /** Resolves once the queue is worked off (at once when it is already being worked). */
  private enqueue(take: Take): Promise<void> {
    this.queue.push(take);
    this.syncProcessing();
    return this.work();
  }

  /** Works the queue, one take at a time, so that texts arrive in order and never overlap. */
  private async work(): Promise<void> {
    if (this.working) return;
    this.working = true;
    try {
      while (this.queue.length > 0) {
        const take = this.queue[0]!;
        await this.runTake(take);
        if (this.queue[0] === take) this.queue.shift();
        this.syncProcessing();
      }
    } finally {
      this.working = false;
    }
    // The result, the error or the notice stays above the other windows for a while.
    if (!this.state.recording) this.band.letGoLater();
    this.showFailedWhenIdle();
  }

  /** One attempt at a take, from its transcription to its delivery. */
  private async runTake(take: Take): Promise<void> {
    const attempt = take.attempt;
    const current = () => take.attempt === attempt && isWorking(take.stage);
    try {
      const settings = this.settings.getState();
      const provider = settings.apiProvider || "groq";
      // "On this computer" sends no key, and names the model file instead.
      const local = provider === LOCAL_PROVIDER;
      const apiKey = local ? "" : this.settings.getActiveApiKey();
      const language = settings.language ?? "en";
      // An emptied model field falls back to the provider's own default ("whisper" on the
      // user's server), never to another provider's model name.
      const sttModel =
        settings.sttModel ||
        defaultModelFor(provider === "custom" || provider === "openai" ? provider : "groq");
      // The user's own server: where it is and whether the key may go there over plain http.
      const server = provider === "custom" ? customServerArguments(settings) : {};
      // Without a vocabulary the requests carry no hint at all.
      const hint = settings.vocabulary.length > 0 ? vocabularyHint(settings.vocabulary).text : null;
      const transcript = await invoke<string>(CoreCommand.processAudio, {
        apiKey,
        language,
        provider,
        sttModel,
        ...(hint !== null && { prompt: hint }),
        ...(take.id !== null && { take: take.id }),
        ...(local && { localModel: settings.localModel }),
        ...server,
      });
      if (!current()) return;
      const spoken = applySpokenPunctuation(transcript);
      let text = applyReplacements(spoken, this.settings.getState().replacements);
      if (!text.trim()) throw "No speech detected in the recording";
      this.showText(text);
      let polished = false;
      if (this.settings.getState().polishEnabled && polishAvailable(this.settings.getState())) {
        advance(take, "transcribed");
        const polishedText = await this.polishOrKeep(text, apiKey, language, provider, hint);
        if (!current()) return;
        polished = polishedText !== null;
        if (polishedText !== null) text = polishedText;
      }
      advance(take, "ready");
      if (take.test) {
        // Tried in the wizard: shown there, never pasted nor kept in the history.
        this.update({ testDictation: { stage: "done", text } });
      } else {
        await this.deliverTo(take.target, text, take.duration, polished);
      }
      advance(take, "delivered");
      this.forget(take);
    } catch (error) {
      if (current()) this.failTake(take, error);
    }
  }

  /** The take failed: it leaves the queue and is kept for Retry (unless nothing can be retried). */
  private failTake(take: Take, reason: unknown): void {
    const text = errorText(reason);
    console.error("Transcription failed:", withoutKey(text, this.settings.getActiveApiKey()));
    advance(take, "failed");
    take.failure = text;
    const index = this.queue.indexOf(take);
    if (index >= 0) this.queue.splice(index, 1);
    this.syncProcessing();
    if (take.test) {
      advance(take, "dismissed");
      this.forget(take);
      this.update({ testDictation: { stage: "failed", text: this.classify(text).message } });
      return;
    }
    if (this.classify(text).kind === "no-speech") {
      advance(take, "dismissed");
      this.forget(take);
      if (!this.state.recording) this.fail(text);
      return;
    }
    this.failed.push(take);
    this.showFailedWhenIdle();
  }

  /** With no recording and nothing processed, the first failed take shows its error. */
  private showFailedWhenIdle(): void {
    const take = this.failed[0];
    if (!take || this.state.recording || this.queue.length > 0) return;
    if (this.state.error) return;
    this.fail(take.failure ?? "");
  }

  private forget(take: Take): void {
    if (take.id !== null) void this.command(CoreCommand.discardTake, { take: take.id });
  }

  /** Tells the core whether takes are processed (it holds Escape meanwhile) and the overlay. */
  private syncProcessing(): void {
    const busy = this.queue.length > 0;
    this.update({
      processing: busy && !this.state.recording,
      ...(busy ? {} : { elapsedSeconds: 0 }),
    });
    if (busy === this.toldProcessing) return;
    this.toldProcessing = busy;
    void this.command(CoreCommand.setProcessing, { processing: busy });
  }

  /** A take's text in the overlay, unless a new recording is what it shows now. */
  private showText(text: string): void {
    if (!this.state.recording) this.update({ displayText: text });
  }

  /** The polished text; null when polish failed or gave no text, with the transcript back. */
  private async polishOrKeep(
    text: string,
    apiKey: string | null,
    language: string,
    provider: string,
    hint: string | null,
  ): Promise<string | null> {
    try {
      const polished = await this.polish(text, apiKey, language, provider, hint);
      if (polished.trim()) return polished;
      console.error("[CRITICAL] Polish failed: the reply held no text");
    } catch (error) {
      const reason = withoutKey(errorText(error), this.settings.getActiveApiKey());
      console.error("[CRITICAL] Polish failed:", reason);
    }
    this.showText(text);
    this.showPolishNote();
    return null;
  }

  private async polish(
    text: string,
    apiKey: string | null,
    language: string,
    provider: string,
    hint: string | null,
  ): Promise<string> {
    const settings = this.settings.getState();
    const { polishPreset, polishIntensity } = settings;
    // Under "On this computer" polish goes to the custom server's chat model, with its key.
    if (provider === LOCAL_PROVIDER) apiKey = settings.customApiKey;
    provider = polishProvider(provider);
    const server =
      provider === "custom"
        ? { ...customServerArguments(settings), polishModel: settings.customPolishModel }
        : {};
    this.showText("");
    let streamed = "";
    const unlisten = await listen<unknown>(CoreEvent.polishEvent, ({ payload }) => {
      streamed += String(payload);
      if (streamed.trim()) this.showText(streamed);
    });
    try {
      return await invoke<string>(CoreCommand.polishText, {
        text,
        apiKey,
        language,
        provider,
        preset: polishPreset || "Default (Balanced)",
        intensity: polishIntensity ?? 50,
        ...(hint !== null && { vocabulary: hint }),
        ...server,
      });
    } finally {
      unlisten();
    }
  }

  /** The window with the focus now; null when the desktop does not tell. */
  private async focusedWindow(): Promise<WindowInfo | null> {
    try {
      return (await invoke<WindowInfo | null>(CoreCommand.getFocusedWindow)) ?? null;
    } catch (error) {
      console.error("Failed to read the focused window:", error);
      return null;
    }
  }

  /**
   * Pastes into the window where the dictation started. When another window has the focus the
   * text is not pasted there: it goes on the clipboard and the overlay says where it was meant
   * to go, with a button to paste it now.
   */
  private async deliverTo(
    target: WindowInfo | null,
    text: string,
    duration: number,
    polished: boolean,
  ): Promise<void> {
    const now = target ? await this.focusedWindow() : null;
    if (target && now && now.id !== target.id) {
      await this.copy(text);
      this.update({ elsewhere: { text, meantFor: target.title || "another window" } });
      await this.keepInHistory(text, duration, polished);
      return;
    }
    await this.deliver(this.withLeadingSpace(target, text), duration, polished, text);
    if (target) this.lastDelivery = { windowId: target.id, at: Date.now(), text };
  }

  /**
   * A dictation that follows another into the same window soon after a sentence mark starts
   * with a space, so that the two do not run together (terminals take the text as it is).
   */
  private withLeadingSpace(target: WindowInfo | null, text: string): string {
    const last = this.lastDelivery;
    if (!target || target.terminal || !last || last.windowId !== target.id) return text;
    if (Date.now() - last.at > FOLLOW_ON_MS || /^\s/.test(text)) return text;
    return SENTENCE_END.test(last.text.trimEnd()) ? ` ${text}` : text;
  }

  /** The "Paste now" button: the text meant for another window goes where the focus is now. */
  async pasteElsewhereTextNow(): Promise<void> {
    const elsewhere = this.state.elsewhere;
    if (!elsewhere) return;
    this.update({ elsewhere: null });
    try {
      this.pasting = true;
      const delivered = await this.injectText(elsewhere.text);
      this.update({
        lastOutput: elsewhere.text,
        pasteTarget: delivered?.program ? delivered : null,
      });
    } catch (error) {
      console.error("[CRITICAL] Injection failed:", error);
      this.showInjectionNote();
    } finally {
      this.endConsentNote();
    }
  }

  /** Pastes into the focused program with the user's paste keys; says which program took it. */
  private injectText(text: string): Promise<PasteTarget | null> {
    const { pasteMethod: method, programPasteMethods } = this.settings.getState();
    return invoke<PasteTarget | null>(CoreCommand.injectText, {
      text,
      method,
      ...(programPasteMethods.length > 0 && { programs: programsArgument(programPasteMethods) }),
    });
  }

  private async deliver(
    text: string,
    duration: number,
    polished: boolean,
    kept: string = text,
  ): Promise<void> {
    console.log("[DEBUG] Injecting text...");
    try {
      this.pasting = true;
      const delivered = await this.injectText(text);
      this.endConsentNote();
      this.update({ lastOutput: kept, pasteTarget: delivered?.program ? delivered : null });
    } catch (error) {
      console.error("[CRITICAL] Injection failed:", error);
      this.endConsentNote();
      this.showInjectionNote();
      if (!this.settings.getState().autoCopy) {
        try {
          await this.writeClipboard(text);
          this.markCopied();
        } catch (clipboardError) {
          this.fail(clipboardError);
          return;
        }
      }
    }

    if (this.settings.getState().autoCopy) {
      console.log("[DEBUG] Auto-copying...");
      try {
        await this.writeClipboard(text);
        this.markCopied();
      } catch (error) {
        console.error("[CRITICAL] Clipboard write failed:", error);
      }
    }

    await this.keepInHistory(kept, duration, polished);
  }

  private async keepInHistory(text: string, duration: number, polished: boolean): Promise<void> {
    if (!this.settings.getState().keepHistory) return;
    try {
      await this.addHistory({ text, timestamp: Date.now(), duration, wasPolished: polished });
    } catch (error) {
      console.error("[CRITICAL] Save history failed:", error);
    }
  }

  private classify(text: string) {
    return classifyError(text, { ownServer: isOwnServer(this.settings.getState().apiProvider) });
  }

  /** Shows the failure, with the server's own words under it when it said something. */
  private fail(reason: unknown): void {
    const text = errorText(reason);
    const { kind, message, canRetry } = this.classify(text);
    const detail = serverMessage(withoutKey(text, this.settings.getActiveApiKey()));
    this.update({ displayText: "" });
    if (kind === "rate-limited") this.startCountdown(message, detail);
    else this.showError({ message, canRetry, ...(detail && { detail }) });
  }

  // --- errors and notices ----------------------------------------------------------------------

  private showError(error: DictationError | null): void {
    this.stopCountdown();
    this.update({ error });
  }

  /** The countdown belongs to its error: once that error is gone it changes nothing. */
  private startCountdown(message: string, detail: string | null): void {
    this.stopCountdown();
    const said = detail ? { detail } : {};
    let current: DictationError = {
      message,
      canRetry: false,
      retryAfter: RATE_LIMIT_SECONDS,
      ...said,
    };
    this.update({ error: current });
    const countdown = setInterval(() => {
      if (this.state.error !== current || this.countdown !== countdown) {
        clearInterval(countdown);
        return;
      }
      const left = (current.retryAfter ?? 0) - 1;
      current =
        left > 0
          ? { ...current, retryAfter: left }
          : { message: READY_TO_RETRY, canRetry: true, ...said };
      this.update({ error: current });
      if (left <= 0) this.stopCountdown();
    }, COUNTDOWN_STEP_MS);
    this.countdown = countdown;
  }

  private stopCountdown(): void {
    if (this.countdown) clearInterval(this.countdown);
    this.countdown = null;
  }

  private showInjectionNote(): void {
    if (this.noteTimer) clearTimeout(this.noteTimer);
    this.update({ injectionNote: INJECTION_NOTE });
    this.noteTimer = setTimeout(() => {
      this.noteTimer = null;
      this.update({ injectionNote: null });
    }, NOTE_MS);
  }

  /**
   * The desktop is about to ask the user whether Sonorix may paste. Desktops that grant it without
   * a dialog answer at once: the note shows only while the question is still open a moment later.
   */
  private onConsentRequested(): void {
    if (!this.pasting) return;
    if (this.consentTimer) clearTimeout(this.consentTimer);
    this.consentTimer = setTimeout(() => {
      this.consentTimer = null;
      void desktopSession().then((session) => {
        if (!this.pasting) return;
        this.update({
          consentNote: session?.desktop === "gnome" ? GNOME_CONSENT_NOTE : CONSENT_NOTE,
        });
      });
    }, CONSENT_NOTE_DELAY_MS);
  }

  private endConsentNote(): void {
    this.pasting = false;
    if (this.consentTimer) clearTimeout(this.consentTimer);
    this.consentTimer = null;
    if (this.state.consentNote) this.update({ consentNote: null });
  }

  private showPolishNote(): void {
    if (this.polishNoteTimer) clearTimeout(this.polishNoteTimer);
    this.update({ polishNote: POLISH_FAILED_NOTE });
    this.polishNoteTimer = setTimeout(() => {
      this.polishNoteTimer = null;
      this.update({ polishNote: null });
    }, NOTE_MS);
  }

  private async copy(text: string): Promise<boolean> {
    try {
      await this.writeClipboard(text);
    } catch (error) {
      console.error("[CRITICAL] Clipboard write failed:", error);
      return false;
    }
    this.markCopied();
    return true;
  }

  private markCopied(): void {
    if (this.copiedTimer) clearTimeout(this.copiedTimer);
    this.update({ copyStatus: "copied" });
    this.copiedTimer = setTimeout(() => {
      this.copiedTimer = null;
      this.update({ copyStatus: "idle" });
    }, COPIED_MS);
  }

  // --- timers -----------------------------------------------------------------------------------

  private startTicker(): void {
    this.stopTicker();
    this.recordingStartedAt = Date.now();
    this.update({ elapsedSeconds: 0 });
    this.scheduleTick();
  }

  /**
   * Wakes at the next whole second of the recording, not on a short interval: every wake-up of
   * the page costs the web view a round of work, and only a new second changes what the overlay
   * shows. A wake that comes before the second has begun by the wall clock just waits again.
   */
  private scheduleTick(): void {
    const elapsedMs = Date.now() - this.recordingStartedAt;
    const untilNextSecond = 1000 - (elapsedMs % 1000);
    this.ticker = setTimeout(() => {
      const seconds = Math.floor((Date.now() - this.recordingStartedAt) / 1000);
      if (seconds !== this.state.elapsedSeconds) {
        this.update({ elapsedSeconds: seconds });
        this.checkAutomaticStop();
      }
      if (this.ticker) this.scheduleTick();
    }, untilNextSecond);
  }

  private stopTicker(): void {
    if (this.ticker) clearTimeout(this.ticker);
    this.ticker = null;
  }

  private checkAutomaticStop(): void {
    const { recording, elapsedSeconds } = this.state;
    const { maxDuration } = this.settings.getState();
    if (recording && elapsedSeconds > 0 && elapsedSeconds >= maxDuration) {
      void this.toggleRecording();
    }
  }

  private after(ms: number, action: () => void | Promise<void>): void {
    const timer = setTimeout(() => {
      this.oneShots.delete(timer);
      void action();
    }, ms);
    this.oneShots.add(timer);
  }

  /** A window command whose failure must not end the flow (it has none of its own). */
  private async command(cmd: string, args: object = {}): Promise<void> {
    try {
      await invoke(cmd, args);
    } catch (error) {
      console.error(`${cmd} failed:`, error);
    }
  }
}
