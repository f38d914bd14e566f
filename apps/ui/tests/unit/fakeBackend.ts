// A scripted back end behind the fake shell: each command answers from a table
// (a value, a function of the arguments, or a thrown text), and every call is kept.
import { installFakeShell } from "./shellMock";
import type { FakeShell } from "./shellMock";
import { presentation, program, snapshot } from "./consoleFixtures";

export type Answer = (args: Record<string, unknown>) => unknown;

export interface FakeBackend extends FakeShell {
  answers: Map<string, Answer>;
  answer(command: string, value: unknown): void;
  fail(command: string, text: string): void;
  /** Names of the application commands called (not listen), in order. */
  commands(): string[];
  /** The `request` (or the whole arguments) of each call of `command`. */
  requests(command: string): unknown[];
}

/** A back end that is ready, with a three-entry program live on entry 0, slide 0. */
export function fakeBackend(): FakeBackend {
  const shell = installFakeShell();
  const answers = new Map<string, Answer>();
  const backend: FakeBackend = {
    ...shell,
    answers,
    answer(command, value) {
      answers.set(command, typeof value === "function" ? (value as Answer) : () => value);
    },
    fail(command, text) {
      // The bridge rejects with the command's error text itself, not an Error.
      answers.set(command, () => Promise.reject(text));
    },
    commands: () => shell.calls.map((call) => call.cmd),
    requests: (command) =>
      shell.calls
        .filter((call) => call.cmd === command)
        .map((call) => (call.args && "request" in call.args ? call.args.request : call.args)),
  };
  shell.respond((cmd, args) => {
    const answer = answers.get(cmd);
    if (!answer) return null;
    return answer(args ?? {});
  });
  backend.answer("boot_status", { kind: "ready", serviceInProgress: false });
  backend.answer("live_snapshot", snapshot());
  backend.answer("program_get_current", program());
  backend.answer("program_list", [
    { programId: "p1", title: "Sunday Service", updatedAt: 1000, entryCount: 3 },
  ]);
  backend.answer("library_list_songs", [{ id: "s1", title: "Song s1", artist: null }]);
  backend.answer("media_list", []);
  backend.answer("windows_list_monitors", [
    { index: 0, name: "A", width: 1920, height: 1080, x: 0, y: 0, isPrimary: false },
    { index: 1, name: "B", width: 1920, height: 1080, x: 1920, y: 0, isPrimary: true },
  ]);
  backend.answer("windows_open_audience_monitors", []);
  backend.answer("windows_list_audience", []);
  backend.answer("windows_stage_look_is_open", false);
  backend.answer("windows_open_audience", { windowLabel: "audience-0", monitorName: null });
  backend.answer("windows_toggle_audience_fullscreen", false);
  backend.answer("library_song_presentation", (args: Record<string, unknown>) =>
    presentation((args.request as { songId: string }).songId),
  );
  backend.answer("library_get_song_background", {
    kind: "preset",
    ref: "navy",
    dim: 0,
    blur: 0,
    fit: "cover",
  });
  return backend;
}
