// The page's side of the bridge to the core. Commands and host operations go out through the
// web view's script message handler "sonorix" (one reply each); events come in through
// window.__sonorixDispatchEvent, which the core calls on the main thread.

export type UnlistenFn = () => void;

export interface EventRecord<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventHandler<T> = (record: EventRecord<T>) => void;

/** What goes to the core: JSON arguments, or a raw byte body. */
type Message = { cmd: string; args: object } | { cmd: string; bytes: number[] };

interface MessageHandler {
  postMessage(message: Message): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { sonorix?: MessageHandler } };
    __sonorixDispatchEvent?: (name: string, payload: unknown) => void;
    __SONORIX_AUTOMATION__?: boolean;
    __SONORIX__?: { invoke: typeof invoke; listen: typeof listen; state?: () => unknown };
  }
}

function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function toMessage(cmd: string, args: object | ArrayBuffer | ArrayBufferView): Message {
  if (args instanceof ArrayBuffer) return { cmd, bytes: Array.from(new Uint8Array(args)) };
  if (ArrayBuffer.isView(args)) {
    const view = new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return { cmd, bytes: Array.from(view) };
  }
  return { cmd, args };
}

/**
 * Calls a core command or host operation with JSON arguments (or a raw byte body). Resolves
 * with its result; rejects with the error text itself (a string), exactly as the core wrote it.
 */
export async function invoke<T = unknown>(
  cmd: string,
  args: object | ArrayBuffer | ArrayBufferView = {},
): Promise<T> {
  const handler = window.webkit?.messageHandlers?.sonorix;
  if (!handler) throw "The Sonorix bridge is not available";
  try {
    return (await handler.postMessage(toMessage(cmd, args))) as T;
  } catch (reason) {
    throw errorText(reason);
  }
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

function dispatchEvent(name: string, payload: unknown): void {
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

window.__sonorixDispatchEvent = dispatchEvent;

if (window.__SONORIX_AUTOMATION__ === true) {
  window.__SONORIX__ = { invoke, listen };
}
