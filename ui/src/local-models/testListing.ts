import type { CatalogueModel, LocalModelsListing } from "./types";

// A listing as the core gives it, for the models list's tests.

const MB = 1024 * 1024;

const CATALOGUE: [string, string, number, boolean, number][] = [
  ["tiny.en", "Tiny (English)", 75, false, 0.4],
  ["base.en", "Base (English)", 142, false, 1.1],
  ["small.en", "Small (English)", 466, false, 3.6],
  ["tiny", "Tiny (multilingual)", 75, true, 0.4],
  ["base", "Base (multilingual)", 142, true, 1.2],
  ["small", "Small (multilingual)", 466, true, 3.8],
];

export function catalogueModel(id: string, changes: Partial<CatalogueModel> = {}): CatalogueModel {
  const [, name, mb, multilingual, seconds] = CATALOGUE.find(([known]) => known === id)!;
  return {
    id,
    file: `ggml-${id}.bin`,
    name,
    sizeBytes: mb * MB,
    multilingual,
    installed: false,
    partialBytes: 0,
    downloading: false,
    secondsPerDictation: seconds,
    ...changes,
  };
}

/** The whole catalogue, nothing installed, with `changes` by model id. */
export function listing(
  changes: Record<string, Partial<CatalogueModel>> = {},
  rest: Partial<LocalModelsListing> = {},
): LocalModelsListing {
  const models = CATALOGUE.map(([id]) => catalogueModel(id, changes[id]));
  const used = models.filter((model) => model.installed).reduce((sum, m) => sum + m.sizeBytes, 0);
  return {
    folder: "/home/user/.local/share/com.sonorix.app/models",
    diskUsedBytes: used,
    freeBytes: 20 * 1024 * MB,
    models,
    otherFiles: [],
    ...rest,
  };
}

export { MB };
