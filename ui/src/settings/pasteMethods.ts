import type { JsonValue } from "../bridge";
import { loadStoredList } from "./storedList";

/**
 * How the core puts the text into the focused window: "automatic" picks the paste keys by the
 * kind of window, "type" types the text key by key.
 */
export type PasteMethod = "automatic" | "control-v" | "control-shift-v" | "shift-insert" | "type";

export const PASTE_METHODS: readonly PasteMethod[] = [
  "automatic",
  "control-v",
  "control-shift-v",
  "shift-insert",
  "type",
];

export const isPasteMethod = (value: unknown): value is PasteMethod =>
  (PASTE_METHODS as readonly unknown[]).includes(value);

/**
 * A program with paste keys of its own: `program` is a name the desktop knows it by (on X11 its
 * window class, on Wayland its app id), matched without regard to case.
 */
export interface ProgramPasteMethod {
  program: string;
  method: PasteMethod;
}

/** Where the core put a text: the program by the name to show, and the method used for it. */
export interface PasteTarget {
  program: string;
  method: PasteMethod;
}

export const sameProgram = (one: string, other: string) =>
  one.toLowerCase() === other.toLowerCase();

/** The stored entry as a program's method, or why it is not one. */
function entryOf(
  entry: JsonValue,
  kept: readonly ProgramPasteMethod[],
): { item: ProgramPasteMethod } | { refused: string } {
  if (typeof entry !== "object" || entry === null || Array.isArray(entry))
    return { refused: "not a program" };
  const { program, method } = entry;
  if (typeof program !== "string" || program.trim() === "") return { refused: "no program name" };
  if (!isPasteMethod(method)) return { refused: "no known paste method" };
  if (kept.some((known) => sameProgram(known.program, program)))
    return { refused: "the program is listed already" };
  return { item: { program: program.trim(), method } };
}

/** The stored programs with their own paste method, in the stored order. */
export function loadProgramPasteMethods(stored: JsonValue | undefined): ProgramPasteMethod[] {
  return loadStoredList(stored, "programPasteMethods", "program paste method", entryOf);
}

/** The list as the core's "inject_text" takes it: one line per program, name, tab, method. */
export const programsArgument = (programs: readonly ProgramPasteMethod[]): string =>
  programs
    .filter(({ program }) => !/[\t\n]/.test(program))
    .map(({ program, method }) => `${program}\t${method}`)
    .join("\n");
