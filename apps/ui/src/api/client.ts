// The generic command call, event subscription and emit of the pages, and the
// inside-shell check. No state, no cache, no retry: each call is one shell call.
import { shellEmit, shellInvoke, shellListen, shellMarkerPresent } from "../bridge/shellBridge";
import type { ShellEventEnvelope } from "../bridge/shellBridge";
import { check } from "./readers";
import type { Reader } from "./readers";

export type { ShellEventEnvelope };

/** Raised on the page's window after a data-changing command succeeded. */
export const LOCAL_DATA_MUTATED = "velto:local-data-mutated";
/** Raised on the page's window after a sign-in, sign-up or sign-out succeeded. */
export const CLOUD_SESSION_CHANGED = "velto:cloud-session-changed";

/** True when the page runs inside the desktop application. Never throws. */
export function isInsideShell(): boolean {
  return shellMarkerPresent();
}

/**
 * Calls a command by name. Resolves with the decoded JSON result (null for a
 * command without result); rejects with the command's error value unchanged.
 */
export function invokeCommand<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  return shellInvoke(command, args) as Promise<T>;
}

/** Subscribes to an event from any source; resolves with the unsubscribe function. */
export function listenEvent<T>(
  event: string,
  handler: (envelope: ShellEventEnvelope<T>) => void,
): Promise<() => Promise<void>> {
  return shellListen<T>(event, handler);
}

/** Sends an event to every window. */
export function emitEvent(event: string, payload: unknown): Promise<void> {
  return shellEmit(event, payload);
}

/** The one rule that turns a rejection into a message. */
export function errorMessage(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (
    error &&
    typeof error === "object" &&
    typeof (error as { message?: unknown }).message === "string"
  ) {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** A dismissed file dialog: its failure text contains "cancel" in any letter case. */
export function isCancelError(error: unknown): boolean {
  return /cancel/i.test(errorMessage(error));
}

/**
 * Resolves with the command's result, or with undefined when the failure is a
 * dismissed file dialog; any other failure rejects with its message as an Error.
 */
export async function ignoringCancel<T>(pending: Promise<T>): Promise<T | undefined> {
  try {
    return await pending;
  } catch (error) {
    if (isCancelError(error)) return undefined;
    throw error;
  }
}

/** Leaves out the named arguments that the caller left undefined. */
export function namedArgs(values: Record<string, unknown>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(values)) {
    if (value !== undefined) out[key] = value;
  }
  return out;
}

function raise(notice: string): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(notice));
}

export type Notice = "data" | "cloud" | undefined;

/** A command answer the page cannot use: names the command and what was wrong, keeps the answer. */
export class UnexpectedAnswer extends Error {
  constructor(
    message: string,
    readonly answer: unknown,
  ) {
    super(message);
  }
}

/** The answer, or `fallback` when it did not read; any other failure still rejects. */
export async function orWhenUnexpected<T, F>(pending: Promise<T>, fallback: F): Promise<T | F> {
  try {
    return await pending;
  } catch (error) {
    if (error instanceof UnexpectedAnswer) return fallback;
    throw error;
  }
}

/** What a wrapper does around its call: the notice it raises, the reader of its answer. */
export interface CallOptions<T> {
  notice?: Notice;
  read?: Reader<T>;
}

/**
 * One wrapper call: invoke, then on success raise the change notice before the caller sees the
 * result; an answer that its reader refuses rejects with an UnexpectedAnswer
 * ("<command> answered unexpectedly (<path>: …)"), the notice raised all the same (the command
 * did succeed). Without a reader the answer comes as sent.
 */
export async function call<T>(
  command: string,
  args: Record<string, unknown>,
  options: CallOptions<T> = {},
): Promise<T> {
  const result = await invokeCommand<unknown>(command, args);
  if (options.notice === "data") raise(LOCAL_DATA_MUTATED);
  else if (options.notice === "cloud") raise(CLOUD_SESSION_CHANGED);
  if (!options.read) return result as T;
  const read = check(result, options.read);
  if (!read.ok)
    throw new UnexpectedAnswer(`${command} answered unexpectedly (${read.error.message})`, result);
  return read.value;
}
