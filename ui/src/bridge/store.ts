import { invoke } from "./transport";

// A JSON store file in the app's data folder. The host keeps one in-memory copy per file for
// all callers; `set` and `delete` change that copy, `save` writes the whole file.

export type JsonValue =
  null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

const op = (name: string) => `plugin:store|${name}`;

export class StoreFile {
  constructor(readonly path: string) {}

  get<T = JsonValue>(key: string): Promise<T | null> {
    return invoke<T | null>(op("get"), { path: this.path, key });
  }
  has(key: string): Promise<boolean> {
    return invoke<boolean>(op("has"), { path: this.path, key });
  }
  set(key: string, value: unknown): Promise<null> {
    return invoke<null>(op("set"), { path: this.path, key, value });
  }
  delete(key: string): Promise<boolean> {
    return invoke<boolean>(op("delete"), { path: this.path, key });
  }
  keys(): Promise<string[]> {
    return invoke<string[]>(op("keys"), { path: this.path });
  }
  values(): Promise<JsonValue[]> {
    return invoke<JsonValue[]>(op("values"), { path: this.path });
  }
  entries(): Promise<[string, JsonValue][]> {
    return invoke<[string, JsonValue][]>(op("entries"), { path: this.path });
  }
  length(): Promise<number> {
    return invoke<number>(op("length"), { path: this.path });
  }
  clear(): Promise<null> {
    return invoke<null>(op("clear"), { path: this.path });
  }
  reset(): Promise<null> {
    return invoke<null>(op("reset"), { path: this.path });
  }
  reload(): Promise<null> {
    return invoke<null>(op("reload"), { path: this.path });
  }
  save(): Promise<null> {
    return invoke<null>(op("save"), { path: this.path });
  }
}

/** Opens (loads) a store file and returns its handle. */
export async function loadStore(path: string): Promise<StoreFile> {
  await invoke<null>(op("load"), { path });
  return new StoreFile(path);
}
