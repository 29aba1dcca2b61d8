import { useEffect, useMemo } from "react";
import type { SettingsModel } from "../settings";
import { LocalModels } from "./LocalModels";

/**
 * The models list, read anew each time it becomes active and listening to the downloads while
 * it is; inactive (another provider chosen) it asks the core nothing.
 */
export function useLocalModels(settings: SettingsModel, active = true): LocalModels {
  const models = useMemo(() => new LocalModels(settings), [settings]);
  useEffect(() => {
    if (!active) return;
    void models.start();
    return () => models.stop();
  }, [models, active]);
  return models;
}
