import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  splashExitAt,
  waitForBackendReady,
  waitForBootComplete,
} from "../../src/console/store/bootWait";
import { installFakeShell, removeFakeShell } from "./shellMock";
import type { FakeShell } from "./shellMock";

let shell: FakeShell;
let status: unknown;

beforeEach(() => {
  vi.useFakeTimers();
  shell = installFakeShell();
  status = { kind: "pending" };
  shell.respond((cmd) => {
    if (cmd !== "boot_status") return null;
    if (status instanceof Error) return Promise.reject(status.message);
    return status;
  });
});

afterEach(() => {
  removeFakeShell();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const polls = () => shell.calls.filter((c) => c.cmd === "boot_status").length;

describe("backend-ready wait", () => {
  it("polls every 250 ms until ready, then stops and drops its subscriptions", async () => {
    const ready = waitForBackendReady();
    await vi.advanceTimersByTimeAsync(0);
    expect(polls()).toBe(1);
    await vi.advanceTimersByTimeAsync(500);
    expect(polls()).toBe(3);
    status = { kind: "ready", serviceInProgress: true };
    await vi.advanceTimersByTimeAsync(250);
    await expect(ready).resolves.toEqual({ serviceInProgress: true });
    await vi.advanceTimersByTimeAsync(1000);
    expect(polls()).toBe(4);
    expect(shell.unlistened.sort()).toEqual(["velto://boot-error", "velto://ready"]);
  });

  it('reads the status at once on "velto://ready"', async () => {
    const ready = waitForBackendReady();
    await vi.advanceTimersByTimeAsync(10);
    status = { kind: "ready", serviceInProgress: false };
    shell.push("velto://ready", null);
    await vi.advanceTimersByTimeAsync(1);
    await expect(ready).resolves.toEqual({ serviceInProgress: false });
  });

  it("rejects with the start-up error of the event or of the status", async () => {
    const fromEvent = waitForBackendReady();
    const caught = fromEvent.catch((e: Error) => e.message);
    await vi.advanceTimersByTimeAsync(10);
    shell.push("velto://boot-error", {
      message: "database open failed: sqlite: file is not a database",
    });
    expect(await caught).toBe("database open failed: sqlite: file is not a database");

    status = { kind: "error", message: "bible seed failed: disk full" };
    await expect(waitForBackendReady()).rejects.toThrow("bible seed failed: disk full");
  });

  it("treats a failed status read as no answer and keeps polling", async () => {
    status = new Error("Command boot_status not found");
    const ready = waitForBackendReady();
    await vi.advanceTimersByTimeAsync(600);
    expect(polls()).toBe(3);
    status = { kind: "ready", serviceInProgress: false };
    await vi.advanceTimersByTimeAsync(250);
    await expect(ready).resolves.toEqual({ serviceInProgress: false });
  });

  it("polls on when the subscriptions are refused", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    window.__VELTO__ = { ...shell.shell, listen: async () => Promise.reject("not allowed by ACL") };
    status = { kind: "ready", serviceInProgress: false };
    await expect(waitForBackendReady()).resolves.toEqual({ serviceInProgress: false });
    await vi.advanceTimersByTimeAsync(0);
    expect(warn).toHaveBeenCalledWith("[boot] event listen failed", "not allowed by ACL");
  });

  it("resolves at once outside the application", async () => {
    removeFakeShell();
    await expect(waitForBackendReady()).resolves.toEqual({ serviceInProgress: false });
  });

  it("waits for the console to mount and gives the fonts at most 1500 ms", async () => {
    let mounted!: () => void;
    const mount = new Promise<void>((resolve) => (mounted = resolve));
    Object.defineProperty(document, "fonts", {
      configurable: true,
      value: { ready: new Promise(() => undefined) },
    });
    let done = false;
    const complete = waitForBootComplete(mount, async () => ({ serviceInProgress: true })).then(
      (r) => {
        done = true;
        return r;
      },
    );
    await vi.advanceTimersByTimeAsync(1600);
    expect(done).toBe(false);
    mounted();
    await vi.advanceTimersByTimeAsync(0);
    await expect(complete).resolves.toEqual({ serviceInProgress: true });
    delete (document as { fonts?: unknown }).fonts;
  });
});

describe("splash exit time", () => {
  it.each([
    ["ready at once", 0, 1600],
    ["ready after 5000 ms", 5000, 5100],
    ["ready late", 9990, 10000],
    ["never ready", null, 10000],
  ])("%s", (_name, ready, expected) => {
    expect(splashExitAt(0, ready)).toBe(expected);
  });
});
