import { FilePlus2 } from "lucide-react";
import { focusRing } from "../api-key/styles";
import { useModel } from "../root/useModel";
import type { SettingsModel } from "../settings";
import { formatCost, formatLanguages, formatSize } from "./formatting";
import type { LocalModels } from "./LocalModels";
import { ModelRow } from "./ModelRow";
import type { CatalogueModel, DownloadProgress } from "./types";

export interface LocalModelsListProps {
  settings: SettingsModel;
  models: LocalModels;
  /** The wizard's step: lower rows, in the step's own scrolling. */
  compact?: boolean;
}

function runningDownload(model: CatalogueModel, seen: DownloadProgress | undefined) {
  if (seen && (seen.state === "downloading" || seen.state === "verifying")) return seen;
  if (!seen && model.downloading) {
    return {
      id: model.id,
      state: "downloading" as const,
      receivedBytes: model.partialBytes,
      totalBytes: model.sizeBytes,
      bytesPerSecond: null,
      secondsLeft: null,
      error: null,
    };
  }
  return null;
}

/** The models that transcribe on this computer: download, use, delete, add a file. */
export function LocalModelsList({ settings, models, compact = false }: LocalModelsListProps) {
  const { localModel } = useModel(settings);
  const { listing, listError, downloads, addError, deleteError } = useModel(models);

  if (!listing) {
    return (
      <p
        role={listError ? "alert" : undefined}
        className={`text-xs ${listError ? "text-red-300" : "text-white/45"}`}
      >
        {listError ? `The models could not be listed: ${listError}` : "Looking for models…"}
      </p>
    );
  }

  return (
    <div data-testid="local-models">
      <div className="divide-y divide-white/5 overflow-hidden rounded-xl border border-white/10 bg-white/[0.03]">
        {listing.models.map((model) => {
          const seen = downloads[model.id];
          const facts = [formatSize(model.sizeBytes), formatLanguages(model.multilingual)];
          if (model.secondsPerDictation !== null && model.secondsPerDictation !== undefined)
            facts.push(formatCost(model.secondsPerDictation));
          return (
            <ModelRow
              key={model.id}
              compact={compact}
              name={model.name}
              facts={facts}
              sizeBytes={model.sizeBytes}
              installed={model.installed}
              inUse={model.installed && model.file === localModel}
              progress={runningDownload(model, seen)}
              failure={seen?.state === "failed" ? (seen.error ?? "The download failed.") : null}
              partialBytes={model.partialBytes}
              onDownload={() => void models.download(model.id)}
              onCancel={() => void models.cancel(model.id)}
              onUse={() => void models.use(model.file)}
              onDelete={() => void models.remove(model.file)}
            />
          );
        })}
        {listing.otherFiles.map((other) => (
          <ModelRow
            key={other.file}
            compact={compact}
            name={other.file}
            facts={[
              formatSize(other.sizeBytes),
              formatLanguages(other.multilingual),
              "added by you",
            ]}
            sizeBytes={other.sizeBytes}
            installed
            inUse={other.file === localModel}
            progress={null}
            failure={null}
            partialBytes={0}
            onUse={() => void models.use(other.file)}
            onDelete={() => void models.remove(other.file)}
          />
        ))}
      </div>
      {deleteError && (
        <p role="alert" className="mt-2 text-xs leading-snug text-red-300">
          {deleteError}
        </p>
      )}
      <div className="mt-2 flex items-center justify-between gap-3">
        <p data-testid="models-disk" className="text-[11px] text-white/45">
          Models use {formatSize(listing.diskUsedBytes)}
          {typeof listing.freeBytes === "number" && ` · ${formatSize(listing.freeBytes)} free`}
        </p>
        <button
          type="button"
          onClick={() => void models.addFile()}
          className={`inline-flex items-center gap-1.5 rounded text-xs font-medium text-blue-300 transition-colors hover:text-blue-200 hover:underline ${focusRing}`}
        >
          <FilePlus2 size={13} aria-hidden />
          Add a model file…
        </button>
      </div>
      {addError && (
        <p
          role="alert"
          data-testid="add-model-problem"
          className="mt-2 text-xs leading-snug text-red-300"
        >
          {addError}
        </p>
      )}
    </div>
  );
}
