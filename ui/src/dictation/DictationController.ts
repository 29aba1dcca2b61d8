import { appWindow, CoreCommand, CoreEvent, invoke, listen, type UnlistenFn } from "../bridge";
import { writeClipboardText } from "../clipboard/writeClipboardText";
import { addHistoryRecord, type NewHistoryRecord } from "../history/historyStore";
import { desktopSession } from "../hotkey/desktopBinding";
import { HoldToTalk } from "../hotkey/holdToTalk";
import { hotkeyModel, type HotkeyModel } from "../hotkey/HotkeyModel";
import type { SettingsModel } from "../settings";
import { LevelStore, type LevelSignal } from "../overlay/levelSignal";
import { sounds as defaultSounds, type Sounds } from "../sound/sounds";
import { classifyError, RATE_LIMIT_SECONDS, READY_TO_RETRY } from "./errorClassification";
import { OverlayBand } from "./overlayBand";
import { applySpokenPunctuation } from "./spokenPunctuation";
import { vocabularyHint } from "./vocabularyHint";
import { applyReplacements } from "./vocabularyReplacements";

export type SettingsTab = "audio" | "api" | "polish" | "vocabulary" | "advanced";

export interface DictationError {
  message: string;
  canRetry: boolean;
  /** Seconds left of a rate-limit wait, only while the countdown runs. */
  retryAfter?: number;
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
}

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
/** The start cue waits this long at most for the first reading of the microphone. */
const START_CUE_WAIT_MS = 100;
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
  };
}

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
  private startCue: { volume: number; timer: ReturnType<typeof setTimeout> } | null = null;
  private countdown: ReturnType<typeof setInterval> | null = null;
  private readonly oneShots = new Set<ReturnType<typeof setTimeout>>();
  private copiedTimer: ReturnType<typeof setTimeout> | null = null;
  private noteTimer: ReturnType<typeof setTimeout> | null = null;
  private polishNoteTimer: ReturnType<typeof setTimeout> | null = null;
  /** Set while a paste runs; the desktop may ask the user for consent meanwhile. */
  private pasting = false;
  private consentTimer: ReturnType<typeof setTimeout> | null = null;
  /** A take whose upload failed: Retry sends it again until the next recording starts. */
  private failedTake: { duration: number } | null = null;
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
      [CoreEvent.openSettings, () => void this.bringForward({ settingsOpen: true })],
      [CoreEvent.openHistory, () => void this.bringForward({ historyOpen: true })],
      [CoreEvent.togglePolish, () => void this.togglePolish()],
      [CoreEvent.soundServerLost, () => this.sounds.dropOutput()],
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
    this.dropStartCue();
    this.stopCountdown();
    this.band.dispose();
    for (const timer of this.oneShots) clearTimeout(timer);
    this.oneShots.clear();
    if (this.copiedTimer) clearTimeout(this.copiedTimer);
    if (this.noteTimer) clearTimeout(this.noteTimer);
    if (this.polishNoteTimer) clearTimeout(this.polishNoteTimer);
    if (this.consentTimer) clearTimeout(this.consentTimer);
  }

  // --- events ----------------------------------------------------------------------------

  async onHotkey(): Promise<void> {
    // A recorder is taking the combination: the press is not meant for dictation.
    if (this.hotkey.getState().capturing) return;
    const pressedAt = Date.now();
    const { recording, processing } = this.state;
    if (recording) {
      this.hold.clear();
      return this.toggleRecording();
    }
    if (processing || this.startPending) return;

    this.hold.started(pressedAt, this.settings.getState().hotkeyMode);
    this.startPending = true;
    try {
      console.log("[DEBUG] Showing overlay without focus steal");
      this.band.keep();
      await this.command(CoreCommand.showOverlayNoFocus);
      this.update({ visible: true });
      const apiKey = await this.activeKeyReadAgainIfNone();
      console.log("[DEBUG] Hotkey pressed. API Key:", apiKey ? "Present" : "Missing");
      if (apiKey) {
        await this.beginRecording({ fromOverlay: false });
      } else {
        console.log("[DEBUG] No API key found, showing feedback and opening settings");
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
    if (!this.state.recording) return;
    console.log("[DEBUG] ESC pressed - canceling recording");
    await this.cancelRecording();
  }

  private onLevel(payload: unknown): void {
    if (typeof payload === "number" && Number.isFinite(payload)) {
      // About 100 readings a second: they reach the meters through `levelSignal`, and the state
      // takes the value without notifying, so no reading re-renders the page on its own.
      const level = Math.min(1, payload * 5);
      this.levelStore.set(level);
      this.state = { ...this.state, level };
      if (this.startCue) this.playStartCue();
    }
  }

  /** The active key; when there is none, the keys are read from the key store again first. */
  private async activeKeyReadAgainIfNone(): Promise<string | null> {
    return this.settings.getActiveApiKey() ?? (await this.settings.reloadProviderKeys());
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

  private togglePolish(): Promise<void> {
    return this.settings.setSetting("polishEnabled", !this.settings.getState().polishEnabled);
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
    const apiKey = this.state.recording
      ? this.settings.getActiveApiKey()
      : await this.activeKeyReadAgainIfNone();
    if (!apiKey) {
      console.log("[DEBUG] toggleRecording: No API key found in ref");
      this.update({ settingsOpen: true });
      return;
    }
    if (this.state.recording) return this.stopAndProcess();
    if (this.state.processing || this.startPending) return;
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
    this.dropStartCue();
    this.update({ recording: false, elapsedSeconds: 0, displayText: "" });
    try {
      await invoke(CoreCommand.stopRecording);
    } catch (error) {
      console.error("Error stopping recording:", error);
    }
    await this.band.letGoNow();
  }

  /** Sends a take whose upload failed again; otherwise starts a new recording. */
  async retry(): Promise<void> {
    this.update({ error: null });
    const take = this.failedTake;
    const busy = this.state.recording || this.state.processing || this.startPending;
    if (!take || busy || !this.settings.getActiveApiKey()) {
      return this.toggleRecording();
    }
    this.failedTake = null;
    this.update({ processing: true });
    this.band.keep();
    await this.command(CoreCommand.setOverlayTopmost, { topmost: true });
    await this.process(take.duration, { resend: true });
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

  /** The overlay's gear: the settings take the keyboard, as from the tray. */
  openSettings(): void {
    void this.bringForward({ settingsOpen: true });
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
    if (fromOverlay) await this.command(CoreCommand.setOverlayTopmost, { topmost: true });
    this.stopCountdown();
    this.failedTake = null;
    this.update({ displayText: "", elapsedSeconds: 0, error: null });
    if (!fromOverlay) console.log("[DEBUG] Starting recording with system default audio device");
    const starting = invoke(CoreCommand.startRecording, { deviceId: null });
    // The kept sound output wakes while the core starts the recording, so that the start cue,
    // played once the start has succeeded, is heard sooner.
    const outputAwake = this.settings.getState().audioFeedbackEnabled && this.sounds.wakeOutput();
    try {
      await starting;
    } catch (error) {
      console.error("Failed to start recording:", error);
      this.showError({ message: MICROPHONE_UNAVAILABLE, canRetry: true });
      this.band.letGoLater();
      return;
    }
    this.update({ recording: true });
    this.startTicker();
    const { audioFeedbackEnabled, audioFeedbackVolume } = this.settings.getState();
    if (!audioFeedbackEnabled) return;
    if (outputAwake) this.sounds.playStartSound(audioFeedbackVolume);
    else this.awaitFirstReadingForStartCue(audioFeedbackVolume);
  }

  /**
   * Without a kept sound output (before the first cue), the start cue plays once the first
   * reading of the microphone has reached the page (or after START_CUE_WAIT_MS without one).
   * Opening the web view's audio output holds the page for about 70 ms; opened at the start
   * itself, it held back the first reading, the meter and the recording view by as much.
   */
  private awaitFirstReadingForStartCue(volume: number): void {
    this.dropStartCue();
    this.startCue = { volume, timer: setTimeout(() => this.playStartCue(), START_CUE_WAIT_MS) };
  }

  private playStartCue(): void {
    const cue = this.startCue;
    if (!cue) return;
    this.dropStartCue();
    // After the reading's own dispatch: the other listeners and the meter come first.
    this.after(0, () => {
      if (this.state.recording) this.sounds.playStartSound(cue.volume);
    });
  }

  private dropStartCue(): void {
    if (this.startCue) clearTimeout(this.startCue.timer);
    this.startCue = null;
  }

  private async stopAndProcess(): Promise<void> {
    (document.activeElement as HTMLElement | null)?.blur?.();
    const duration = Math.floor((Date.now() - this.recordingStartedAt) / 1000);
    this.stopTicker();
    this.dropStartCue();
    this.update({ recording: false, processing: true });
    const feedback = this.settings.getState();
    if (feedback.audioFeedbackEnabled) this.sounds.playStopSound(feedback.audioFeedbackVolume);
    await this.process(duration, { resend: false });
  }

  /** Processing of one take, from its stop (or its resend) to the end of the cycle. */
  private async process(duration: number, { resend }: { resend: boolean }): Promise<void> {
    try {
      const result = await this.transcribeAndPolish(duration, resend);
      if (result !== null) await this.deliver(result.text, duration, result.polished);
    } finally {
      this.update({ processing: false, elapsedSeconds: 0 });
      // The result, the error or the notice stays above the other windows for a while.
      this.band.letGoLater();
    }
  }

  /** Steps from "stop_recording" to the text to deliver; null when a step failed. */
  private async transcribeAndPolish(
    duration: number,
    resend: boolean,
  ): Promise<{ text: string; polished: boolean } | null> {
    let uploading = false;
    try {
      if (!resend) await invoke(CoreCommand.stopRecording);
      const current = this.settings.getState();
      const apiKey = this.settings.getActiveApiKey();
      const language = current.language ?? "en";
      const provider = current.apiProvider || "groq";
      const sttModel = current.sttModel || "whisper-large-v3-turbo";
      // Without a vocabulary the requests carry no hint at all.
      const hint = current.vocabulary.length > 0 ? vocabularyHint(current.vocabulary).text : null;
      uploading = true;
      const transcript = await invoke<string>(CoreCommand.processAudio, {
        apiKey,
        language,
        provider,
        sttModel,
        ...(hint !== null && { prompt: hint }),
      });
      uploading = false;
      const spoken = applySpokenPunctuation(transcript);
      let text = applyReplacements(spoken, this.settings.getState().replacements);
      this.update({ displayText: text });
      let polished = false;
      if (this.settings.getState().polishEnabled) {
        const polishedText = await this.polishOrKeep(text, apiKey, language, provider, hint);
        polished = polishedText !== null;
        if (polishedText !== null) text = polishedText;
      }
      return { text, polished };
    } catch (error) {
      const offered = this.fail(error);
      // The core keeps the samples until the next recording starts: Retry can send them again.
      if (uploading && offered) this.failedTake = { duration };
      return null;
    }
  }

  /** The polished text; null when polish failed, with the transcript back on display. */
  private async polishOrKeep(
    text: string,
    apiKey: string | null,
    language: string,
    provider: string,
    hint: string | null,
  ): Promise<string | null> {
    try {
      return await this.polish(text, apiKey, language, provider, hint);
    } catch (error) {
      const reason = withoutKey(errorText(error), this.settings.getActiveApiKey());
      console.error("[CRITICAL] Polish failed:", reason);
      this.update({ displayText: text });
      this.showPolishNote();
      return null;
    }
  }

  private async polish(
    text: string,
    apiKey: string | null,
    language: string,
    provider: string,
    hint: string | null,
  ): Promise<string> {
    const { polishPreset, polishIntensity } = this.settings.getState();
    this.update({ displayText: "" });
    const unlisten = await listen<unknown>(CoreEvent.polishEvent, ({ payload }) => {
      this.update({ displayText: this.state.displayText + String(payload) });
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
      });
    } finally {
      unlisten();
    }
  }

  private async deliver(text: string, duration: number, polished: boolean): Promise<void> {
    console.log("[DEBUG] Injecting text...");
    try {
      const method = this.settings.getState().pasteMethod;
      this.pasting = true;
      await invoke(CoreCommand.injectText, { text, method });
      this.endConsentNote();
      this.update({ lastOutput: text });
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

    if (this.settings.getState().keepHistory) {
      try {
        await this.addHistory({
          text,
          timestamp: Date.now(),
          duration,
          wasPolished: polished,
        });
      } catch (error) {
        console.error("[CRITICAL] Save history failed:", error);
      }
    }
  }

  /** Shows the failure; true when it offers Retry (now or once a rate-limit wait ends). */
  private fail(reason: unknown): boolean {
    const text = errorText(reason);
    console.error("Transcription failed:", withoutKey(text, this.settings.getActiveApiKey()));
    const { kind, message, canRetry } = classifyError(text);
    this.update({ displayText: "" });
    if (kind === "rate-limited") this.startCountdown(message);
    else this.showError({ message, canRetry });
    return canRetry || kind === "rate-limited";
  }

  // --- errors and notices ----------------------------------------------------------------------

  private showError(error: DictationError): void {
    this.stopCountdown();
    this.update({ error });
  }

  /** The countdown belongs to its error: once that error is gone it changes nothing. */
  private startCountdown(message: string): void {
    this.stopCountdown();
    let current: DictationError = { message, canRetry: false, retryAfter: RATE_LIMIT_SECONDS };
    this.update({ error: current });
    const countdown = setInterval(() => {
      if (this.state.error !== current || this.countdown !== countdown) {
        clearInterval(countdown);
        return;
      }
      const left = (current.retryAfter ?? 0) - 1;
      current =
        left > 0 ? { ...current, retryAfter: left } : { message: READY_TO_RETRY, canRetry: true };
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
