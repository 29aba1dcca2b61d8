// The models that transcribe on this computer, and what the rest of the page needs of them.
export { LocalModels, type LocalModelsState } from "./LocalModels";
export { LocalModelsList, type LocalModelsListProps } from "./LocalModelsList";
export { useLocalModels } from "./useLocalModels";
export { LOCAL_POLISH_NEEDS_SERVER, polishAvailable, polishProvider } from "./polishRoute";
export { formatCost, formatProgress, formatSize, formatSpeed, formatTimeLeft } from "./formatting";
export type {
  CatalogueModel,
  DownloadProgress,
  DownloadState,
  LocalModelsListing,
  OtherModelFile,
} from "./types";
