import { invoke } from "./transport";

/** Sends an event to every listener, the page's own included. */
export const emitEvent = (event: string, payload: unknown = null) =>
  invoke<null>("plugin:event|emit", { event, payload });
