// Waiting for the back end to finish start-up, and the other waits of the splash:
// the console-mounted signal, fonts, and the splash's exit time.
import { isInsideShell, listenEvent } from "../../api/client";
import { bootStatus as askBootStatus } from "../../api/commands";
import { BOOT_ERROR_EVENT, READY_EVENT } from "../../api/events";
import { bootStatus, readOr } from "./checks";

export const BOOT_POLL_MS = 250;
export const FONT_WAIT_MS = 1500;
export const SPLASH_MIN_MS = 1600;
export const SPLASH_MAX_MS = 10000;
export const SPLASH_AFTER_READY_MS = 100;
export const SLOW_NOTICE_MS = 4000;

export interface BackendReady {
  serviceInProgress: boolean;
}

/** A start-up failure: the back end's own text. */
export class BootError extends Error {}

/**
 * Resolves once the back end has finished start-up; rejects with its start-up
 * error. Reads `boot_status` at once and every 250 ms, and again on each
 * "velto://ready"; a "velto://boot-error" rejects at once. No time limit. Each
 * call polls on its own.
 */
export function waitForBackendReady(): Promise<BackendReady> {
  if (!isInsideShell()) return Promise.resolve({ serviceInProgress: false });
  return new Promise<BackendReady>((resolve, reject) => {
    let settled = false;
    let timer: ReturnType<typeof setInterval> | undefined;
    const unlisteners: Array<() => Promise<void>> = [];

    const finish = () => {
      settled = true;
      if (timer !== undefined) clearInterval(timer);
      for (const unlisten of unlisteners.splice(0)) unlisten().catch(() => undefined);
    };
    const succeed = (ready: BackendReady) => {
      if (settled) return;
      finish();
      resolve(ready);
    };
    const fail = (message: string) => {
      if (settled) return;
      finish();
      reject(new BootError(message));
    };
    const read = async () => {
      if (settled) return;
      let status;
      try {
        status = readOr(await askBootStatus(), bootStatus);
      } catch {
        return; // no answer: the next poll asks again
      }
      if (status?.kind === "ready") succeed({ serviceInProgress: status.serviceInProgress });
      else if (status?.kind === "error") fail(status.message);
    };
    const keep = (unlisten: () => Promise<void>) => {
      if (settled) unlisten().catch(() => undefined);
      else unlisteners.push(unlisten);
    };

    Promise.all([
      listenEvent(READY_EVENT, () => void read()).then(keep),
      listenEvent<unknown>(BOOT_ERROR_EVENT, (envelope) => {
        const payload = envelope.payload as { message?: unknown } | null;
        fail(typeof payload?.message === "string" ? payload.message : String(payload?.message));
      }).then(keep),
    ]).catch((error) => console.warn("[boot] event listen failed", error));
    // The interval does not wait for an answer, so one call that never answers
    // does not stop the polling.
    void read();
    if (!settled) timer = setInterval(() => void read(), BOOT_POLL_MS);
  });
}

/** A one-shot signal: resolves on the first `markConsoleMounted` call of the page. */
export function createMountSignal(): { promise: Promise<void>; mark: () => void } {
  let mark: () => void = () => undefined;
  const promise = new Promise<void>((resolve) => {
    mark = resolve;
  });
  return { promise, mark };
}

/** Resolves when the page's fonts are loaded, or after `limitMs`, whichever is first. */
export function fontsReady(limitMs = FONT_WAIT_MS): Promise<void> {
  const fonts = typeof document !== "undefined" ? document.fonts : undefined;
  const ready = fonts ? fonts.ready.then(() => undefined) : Promise.resolve();
  return Promise.race([ready, new Promise<void>((resolve) => setTimeout(resolve, limitMs))]).catch(
    () => undefined,
  );
}

/** The back end ready, the console mounted and the fonts in: yields the back end's answer. */
export async function waitForBootComplete(
  consoleMounted: Promise<void>,
  backend: () => Promise<BackendReady> = waitForBackendReady,
): Promise<BackendReady> {
  const [ready] = await Promise.all([backend(), consoleMounted, fontsReady()]);
  return ready;
}

/**
 * When the splash leaves: at least 1600 ms after it went live and 100 ms after
 * the back end was ready, at most 10000 ms after it went live. An unknown ready
 * time gives the cap.
 */
export function splashExitAt(mountAt: number, readyAt: number | null | undefined): number {
  const cap = mountAt + SPLASH_MAX_MS;
  if (readyAt === null || readyAt === undefined) return cap;
  return Math.min(cap, Math.max(mountAt + SPLASH_MIN_MS, readyAt + SPLASH_AFTER_READY_MS));
}
