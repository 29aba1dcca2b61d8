// The page's side of the bridge to the core. Each command or host operation is one request to
// the app's own origin (one answer each); events come in on one long response, the event stream,
// one line per batch: a JSON array of [name, payload] pairs.

export type UnlistenFn = () => void;

export interface EventRecord<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T> = (record: EventRecord<T>) => void;

/** Where the core answers the page, on the app's own origin. */
export const BRIDGE_PATH = "/__bridge";
/** The content type of a raw byte body (never accepted in place of a command's arguments). */
export const BYTES_TYPE = "application/octet-stream";
const UNAVAILABLE = "The Sonorix bridge is not available";
const RECONNECT_MS = 1000;

declare global {
  interface Window {
    __SONORIX_AUTOMATION__?: boolean;
    __SONORIX__?: { invoke: typeof invoke; listen: typeof listen; state?: () => unknown };
  }
}

function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function toRequest(args: object | ArrayBuffer | ArrayBufferView): RequestInit {
  if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
    // A copy: a view's own bytes only, in a buffer of their own.
    const bytes =
      args instanceof ArrayBuffer
        ? new Uint8Array(args.slice(0))
        : new Uint8Array(args.buffer, args.byteOffset, args.byteLength).slice();
    return { method: "POST", headers: { "Content-Type": BYTES_TYPE }, body: bytes };
  }
  return {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(args),
  };
}

/**
 * Calls a core command or host operation with JSON arguments (or a raw byte body). Resolves
 * with its result; rejects with the error text itself (a string), exactly as the core wrote it.
 */
export async function invoke<T = unknown>(
  cmd: string,
  args: object | ArrayBuffer | ArrayBufferView = {},
): Promise<T> {
  let response: Response;
  let text: string;
  try {
    response = await fetch(`${BRIDGE_PATH}/call/${encodeURIComponent(cmd)}`, toRequest(args));
    text = await response.text();
  } catch (reason) {
    throw `${UNAVAILABLE}: ${errorText(reason)}`;
  }
  if (!response.ok) throw text;
  return (text === "" ? null : JSON.parse(text)) as T;
}

const listeners = new Map<string, Map<number, EventHandler<unknown>>>();
let nextListenerId = 1;

/** Subscribes to a core event; resolves to the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const id = nextListenerId++;
  let byId = listeners.get(event);
  if (!byId) {
    byId = new Map();
    listeners.set(event, byId);
  }
  byId.set(id, handler as EventHandler<unknown>);
  return Promise.resolve(() => {
    const current = listeners.get(event);
    current?.delete(id);
    if (current?.size === 0) listeners.delete(event);
  });
}

/** Hands one event from the core to its listeners (exported for the tests' stand-in core). */
export function deliverEvent(name: string, payload: unknown): void {
  const byId = listeners.get(name);
  if (!byId) return; // nobody listens: the event is dropped
  for (const [id, handler] of [...byId]) {
    try {
      handler({ event: name, id, payload });
    } catch (error) {
      console.error(`Listener of ${name} failed:`, error);
    }
  }
}

function deliverLine(line: string): void {
  if (line === "") return;
  try {
    for (const [name, payload] of JSON.parse(line) as [string, unknown][]) {
      deliverEvent(name, payload);
    }
  } catch (error) {
    console.error("Unreadable events from the core:", error);
  }
}

/** Reads the event stream for as long as the page lives, opening it again if it ends. */
async function readEvents(): Promise<void> {
  for (;;) {
    try {
      const response = await fetch(`${BRIDGE_PATH}/events`);
      if (!response.ok || !response.body) throw new Error(`status ${response.status}`);
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let partial = "";
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        const lines = (partial + decoder.decode(value, { stream: true })).split("\n");
        partial = lines.pop() ?? "";
        for (const line of lines) deliverLine(line);
      }
    } catch (error) {
      console.error("The event stream failed:", error);
    }
    await new Promise((resolve) => setTimeout(resolve, RECONNECT_MS));
  }
}

if (window.location.protocol === "sonorix:") void readEvents();

if (window.__SONORIX_AUTOMATION__ === true) {
  window.__SONORIX__ = { invoke, listen };
}
