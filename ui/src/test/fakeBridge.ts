import { BRIDGE_PATH, BYTES_TYPE, deliverEvent } from "../bridge/transport";

type Json = unknown;
type Handler = (args: Record<string, unknown>) => Json | Promise<Json>;

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

const clone = <T>(value: T): T => structuredClone(value);

/**
 * Stands in for the core's side of the bridge (the page's requests to its own origin): records
 * every call, answers core
 * commands from per-command handlers (a handler that throws makes the call fail with that
 * text, as the host does), and keeps store files the way the host does: one in-memory copy
 * per file shared by every caller, written to `disk` by "save".
 */
const TAKE_COMMANDS = new Set([
  "keep_take",
  "discard_take",
  "set_processing",
  "get_focused_window",
]);

export class FakeBridge {
  readonly calls: Call[] = [];
  readonly disk = new Map<string, Record<string, Json>>();
  readonly memory = new Map<string, Record<string, Json>>();
  private readonly handlers = new Map<string, Handler>();

  /** Raw byte bodies sent in place of arguments, by command. */
  readonly byteBodies: { cmd: string; bytes: number[] }[] = [];

  constructor() {
    window.fetch = (input, init) => this.answer(String(input), init);
  }

  /** Answers `cmd` with `handler` (its return value, or its thrown text as the error). */
  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  /** Delivers an event the way the core's event stream does. */
  emit(name: string, payload: Json = null): void {
    deliverEvent(name, payload);
  }

  /** Names of the calls, host operations included unless filtered. */
  names(filter: (cmd: string) => boolean = () => true): string[] {
    return this.calls.map((c) => c.cmd).filter(filter);
  }

  /** Core commands only, in call order. */
  /** The core commands sent, without the keeping of takes (see `takeCommands`). */
  coreCommands(): string[] {
    return this.names((cmd) => !cmd.startsWith("plugin:") && !TAKE_COMMANDS.has(cmd));
  }

  /**
   * The commands that keep and let go of takes, tell the core that takes are processed and ask
   * which window has the focus.
   */
  takeCommands(): string[] {
    return this.names((cmd) => TAKE_COMMANDS.has(cmd));
  }

  argsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  seed(path: string, content: Record<string, Json>): void {
    this.disk.set(path, clone(content));
  }

  private async answer(url: string, init: RequestInit = {}): Promise<Response> {
    const prefix = `${BRIDGE_PATH}/call/`;
    if (!url.startsWith(prefix) || init.method !== "POST")
      return new Response(null, { status: 404 });
    const cmd = decodeURIComponent(url.slice(prefix.length));
    const headers = new Headers(init.headers);
    let args: object = {};
    if (headers.get("Content-Type") === BYTES_TYPE) {
      this.byteBodies.push({ cmd, bytes: [...(init.body as Uint8Array)] });
    } else {
      args = JSON.parse(init.body as string) as object;
    }
    try {
      return new Response(JSON.stringify(await this.receive({ cmd, args })), { status: 200 });
    } catch (reason) {
      return new Response((reason as Error).message, { status: 500 });
    }
  }

  private async receive({ cmd, args }: { cmd: string; args: object }): Promise<Json> {
    const plainArgs = clone(args) as Record<string, unknown>;
    this.calls.push({ cmd, args: plainArgs });
    await Promise.resolve();
    try {
      const handler = this.handlers.get(cmd);
      if (handler) return clone(await handler(plainArgs));
      if (cmd.startsWith("plugin:store|")) return this.store(cmd.slice(13), plainArgs);
      return null;
    } catch (reason) {
      throw new Error(typeof reason === "string" ? reason : (reason as Error).message);
    }
  }

  private store(op: string, args: Record<string, unknown>): Json {
    const path = args.path as string;
    let file = this.memory.get(path);
    if (!file) {
      file = clone(this.disk.get(path) ?? {});
      this.memory.set(path, file);
    }
    const key = args.key as string;
    switch (op) {
      case "load":
      case "set":
        if (op === "set") file[key] = clone(args.value);
        return null;
      case "get":
        return key in file ? clone(file[key]) : null;
      case "has":
        return key in file;
      case "delete": {
        const existed = key in file;
        delete file[key];
        return existed;
      }
      case "clear":
        for (const k of Object.keys(file)) delete file[k];
        return null;
      case "save":
        this.disk.set(path, clone(file));
        return null;
      default:
        throw `store operation ${op} is not faked`;
    }
  }
}
