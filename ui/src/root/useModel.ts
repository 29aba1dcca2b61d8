import { useSyncExternalStore } from "react";

export interface Observable<T> {
  subscribe(listener: () => void): () => void;
  getState(): T;
}

/** Re-renders the component whenever the model's state changes. */
export function useModel<T>(model: Observable<T>): T {
  return useSyncExternalStore(model.subscribe, model.getState);
}
