import { CoreCommand, CoreEvent, invoke, listen, type UnlistenFn } from "../bridge";
import type { SettingsModel } from "../settings";
import type { DownloadProgress, LocalModelsListing } from "./types";

export interface LocalModelsState {
  /** The last listing from the core; null until the first one arrives. */
  listing: LocalModelsListing | null;
  /** Why the list could not be read, one sentence; null when it could. */
  listError: string | null;
  /** The downloads this page has seen, by model id: running, or ended in a failure. */
  downloads: Record<string, DownloadProgress>;
  /** Why the last "Add a model file…" was refused; null otherwise. */
  addError: string | null;
  /** Why the last delete failed; null otherwise. */
  deleteError: string | null;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * The models list of "On this computer": the core's listing, the downloads' progress from
 * "local-model-download", and the operations on models. A model that arrives (downloaded or
 * added) while the model in use is not on the computer becomes the model in use.
 */
export class LocalModels {
  private state: LocalModelsState = {
    listing: null,
    listError: null,
    downloads: {},
    addError: null,
    deleteError: null,
  };
  private readonly listeners = new Set<() => void>();
  private unlisten: UnlistenFn | null = null;
  private active = false;

  constructor(private readonly settings: SettingsModel) {}

  getState = (): LocalModelsState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private update(patch: Partial<LocalModelsState>): void {
    if (!this.active) return;
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener();
  }

  /** Listens to the downloads' progress, then reads the list. */
  async start(): Promise<void> {
    this.active = true;
    const unlisten = await listen<unknown>(CoreEvent.localModelDownload, ({ payload }) =>
      this.onProgress(payload as DownloadProgress),
    );
    if (!this.active) return unlisten();
    this.unlisten?.();
    this.unlisten = unlisten;
    await this.refresh();
  }

  /** Stops listening; a later start() takes up again. */
  stop(): void {
    this.active = false;
    this.unlisten?.();
    this.unlisten = null;
  }

  async refresh(): Promise<void> {
    try {
      const listing = await invoke<LocalModelsListing>(CoreCommand.listLocalModels, {});
      this.update({ listing, listError: null });
    } catch (error) {
      console.error("Failed to list the local models:", error);
      this.update({ listError: errorText(error) });
    }
  }

  /** Whether a model file is in the folder, from the catalogue or added by the user. */
  isInstalled(file: string): boolean {
    const listing = this.state.listing;
    if (!listing) return false;
    return (
      listing.models.some((model) => model.installed && model.file === file) ||
      listing.otherFiles.some((other) => other.file === file)
    );
  }

  /** Some model is on the computer. */
  hasInstalledModel(): boolean {
    const listing = this.state.listing;
    return Boolean(
      listing && (listing.models.some((model) => model.installed) || listing.otherFiles.length),
    );
  }

  /**
   * Makes sure the model in use is on the computer, taking the first one there if it is not.
   * False when no model is on the computer.
   */
  async ensureModelInUse(): Promise<boolean> {
    if (this.isInstalled(this.settings.getState().localModel)) return true;
    const first = this.firstInstalled();
    if (!first) return false;
    await this.use(first);
    return true;
  }

  /** Starts (or resumes) a download; the progress comes as events. */
  async download(id: string): Promise<void> {
    const model = this.state.listing?.models.find((known) => known.id === id);
    this.setDownload({
      id,
      state: "downloading",
      receivedBytes: model?.partialBytes ?? 0,
      totalBytes: model?.sizeBytes ?? 0,
      bytesPerSecond: null,
      secondsLeft: null,
      error: null,
    });
    try {
      await invoke<null>(CoreCommand.downloadLocalModel, { id });
    } catch (error) {
      console.error(`Failed to download the model ${id}:`, error);
      const current = this.state.downloads[id];
      if (current) this.setDownload({ ...current, state: "failed", error: errorText(error) });
    }
  }

  async cancel(id: string): Promise<void> {
    try {
      await invoke<null>(CoreCommand.cancelLocalModelDownload, { id });
    } catch (error) {
      console.error(`Failed to cancel the download of ${id}:`, error);
    }
  }

  /** Deletes a model file; the model in use moves to another model on the computer, if any. */
  async remove(file: string): Promise<void> {
    try {
      await invoke<null>(CoreCommand.deleteLocalModel, { file });
      this.update({ deleteError: null });
    } catch (error) {
      console.error(`Failed to delete the model ${file}:`, error);
      this.update({ deleteError: errorText(error) });
    }
    await this.refresh();
    if (this.settings.getState().localModel === file) {
      const next = this.firstInstalled();
      if (next) await this.use(next);
    }
  }

  use(file: string): Promise<void> {
    return this.settings.setSetting("localModel", file);
  }

  /** The core asks for the file; a file it refuses leaves its sentence in `addError`. */
  async addFile(): Promise<void> {
    this.update({ addError: null });
    try {
      const added = await invoke<{ file: string } | null>(CoreCommand.addLocalModelFile, {
        path: null,
      });
      if (!added) return;
      await this.refresh();
      await this.arrived(added.file);
    } catch (error) {
      console.error("The model file was not added:", error);
      this.update({ addError: errorText(error) });
    }
  }

  private firstInstalled(): string | null {
    const listing = this.state.listing;
    if (!listing) return null;
    return (
      listing.models.find((model) => model.installed)?.file ?? listing.otherFiles[0]?.file ?? null
    );
  }

  private async arrived(file: string): Promise<void> {
    if (!this.isInstalled(this.settings.getState().localModel)) await this.use(file);
  }

  private setDownload(progress: DownloadProgress): void {
    this.update({ downloads: { ...this.state.downloads, [progress.id]: progress } });
  }

  private dropDownload(id: string): void {
    const downloads = { ...this.state.downloads };
    delete downloads[id];
    this.update({ downloads });
  }

  private onProgress(progress: DownloadProgress): void {
    if (!progress || typeof progress.id !== "string") return;
    if (progress.state === "downloading" || progress.state === "verifying") {
      this.setDownload(progress);
      return;
    }
    if (progress.state === "failed") this.setDownload(progress);
    else this.dropDownload(progress.id);
    void this.refresh().then(() => {
      if (progress.state !== "done") return;
      const file = this.state.listing?.models.find((model) => model.id === progress.id)?.file;
      if (file) return this.arrived(file);
    });
  }
}
