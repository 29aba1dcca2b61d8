// What the core tells about the models that transcribe on this computer.

/** One model of the catalogue, in the catalogue's order. */
export interface CatalogueModel {
  id: string;
  /** The bare file name in the models folder, e.g. "ggml-base.en.bin". */
  file: string;
  name: string;
  sizeBytes: number;
  multilingual: boolean;
  installed: boolean;
  /** Bytes of an interrupted download kept for a resume; 0 for none. */
  partialBytes: number;
  downloading: boolean;
  /** This computer's estimate of the time one dictation takes; null when unknown. */
  secondsPerDictation: number | null;
}

/** A checked model file in the folder that is not in the catalogue (added by the user). */
export interface OtherModelFile {
  file: string;
  sizeBytes: number;
  multilingual: boolean;
}

export interface LocalModelsListing {
  folder: string;
  diskUsedBytes: number;
  /** Free space where the models are; null when the system does not tell. */
  freeBytes: number | null;
  models: CatalogueModel[];
  otherFiles: OtherModelFile[];
}

export type DownloadState = "downloading" | "verifying" | "done" | "failed" | "cancelled";

/** The payload of "local-model-download". */
export interface DownloadProgress {
  id: string;
  state: DownloadState;
  receivedBytes: number;
  totalBytes: number;
  bytesPerSecond: number | null;
  secondsLeft: number | null;
  /** A sentence for the user when the download failed. */
  error: string | null;
}
