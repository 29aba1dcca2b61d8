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

interface MessageHandler {
  postMessage(message: { cmd: string; args: object }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { sonorix?: MessageHandler } };
    __sonorixDispatchEvent?: (name: string, payload: unknown) => void;
    __SONORIX_AUTOMATION__?: boolean;
    __SONORIX__?: { invoke: typeof invoke; listen: typeof listen };
  }
}

function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

/**
 * Calls a core command or host operation. Resolves with its result; rejects with the error
 * text itself (a string), exactly as the core wrote it.
 */
export async function invoke<T = unknown>(cmd: string, args: object = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.sonorix;
  if (!handler) throw "The Sonorix bridge is not available";
  try {
    return (await handler.postMessage({ cmd, args })) as T;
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
