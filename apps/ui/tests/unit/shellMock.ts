// A fake of the shell's injected page bridge for unit tests.
import type { InjectedShell, ShellEventHandler } from "../../src/bridge/shellBridge";

export interface ShellCall {
  cmd: string;
  args: Record<string, unknown> | undefined;
}

export interface FakeShell {
  shell: InjectedShell;
  calls: ShellCall[];
  emits: Array<{ event: string; payload: unknown }>;
  unlistened: string[];
  push(event: string, payload: unknown): void;
  /** How many handlers are subscribed to `event` now. */
  handlerCount(event: string): number;
  respond(fn: (cmd: string, args: Record<string, unknown> | undefined) => unknown): void;
}

export function installFakeShell(): FakeShell {
  const calls: ShellCall[] = [];
  const emits: Array<{ event: string; payload: unknown }> = [];
  const unlistened: string[] = [];
  const handlers = new Map<string, Set<ShellEventHandler>>();
  let responder: (cmd: string, args: Record<string, unknown> | undefined) => unknown = () => null;
  const shell: InjectedShell = {
    inside: true,
    label: "operator",
    invoke: async (cmd, args) => {
      calls.push({ cmd, args });
      return responder(cmd, args);
    },
    listen: async (event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return async () => {
        handlers.get(event)?.delete(handler);
        unlistened.push(event);
      };
    },
    emit: async (event, payload) => {
      emits.push({ event, payload });
    },
    window: {} as InjectedShell["window"],
  };
  window.__VELTO__ = shell;
  return {
    shell,
    calls,
    emits,
    unlistened,
    push(event, payload) {
      for (const handler of handlers.get(event) ?? []) handler({ event, id: 1, payload });
    },
    handlerCount(event) {
      return handlers.get(event)?.size ?? 0;
    },
    respond(fn) {
      responder = fn;
    },
  };
}

export function removeFakeShell(): void {
  delete window.__VELTO__;
}
