// The console's global keys: one window listener, a table of rows. A key press is
// ignored before the splash has gone, in text fields and editable content, in Bible
// mode (which has its own keys) and while a dialog, popover or menu is open (the key
// is the layer's, see layers.ts). Every matching row acts, in table order, and no row
// waits for another.
import type { LiveCommandPayload } from "../../api/types";
import type { ProgramMenuId } from "../store/programFiles";
import { belongsToLayer } from "./layers";

/** What the rows act on: the show store's members (the store itself fits). */
export interface KeyActions {
  sendTransportNext: () => Promise<void>;
  sendTransportPrev: () => Promise<void>;
  sendLiveCommand: (command: LiveCommandPayload) => Promise<unknown>;
  /** Whether an audience window left full screen (false also when the call failed). */
  exitAudienceFullscreen: () => Promise<boolean>;
  toggleAudienceFullscreen: () => Promise<void>;
  toggleAudienceOutput: () => Promise<void>;
  openStageLook: () => Promise<void>;
  runMainMenuAction: (id: ProgramMenuId) => Promise<void>;
  getState: () => {
    live: { state: { blackout: boolean } } | null;
    programPackageBusy: boolean;
  };
}

export type KeyRowId =
  | "next"
  | "prev"
  | "blackout"
  | "escape"
  | "fullscreen"
  | "audience"
  | "stageLook"
  | "save"
  | "export"
  | "import";

export interface KeyRow {
  id: KeyRowId;
  matches: (event: KeyboardEvent) => boolean;
  preventDefault: boolean;
  act: (actions: KeyActions) => Promise<unknown>;
}

const NEXT_KEYS = new Set(["ArrowRight", "ArrowDown", " ", "Spacebar", "PageDown"]);
const PREV_KEYS = new Set(["ArrowLeft", "ArrowUp", "PageUp"]);

/** Ctrl, or the Meta (Command) key that stands for it. */
const ctrl = (e: KeyboardEvent) => e.ctrlKey || e.metaKey;
const letter = (e: KeyboardEvent, l: string) => e.key.toLowerCase() === l;
/** Alt held alone (no Ctrl, Meta or Shift). */
const altAlone = (e: KeyboardEvent) => e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey;

/** A program file action; while one runs (or the back end reports a package phase), the
 *  shortcuts do nothing, so a second press cannot start a second export or import. */
function fileAction(id: ProgramMenuId) {
  return (a: KeyActions) =>
    a.getState().programPackageBusy ? Promise.resolve() : a.runMainMenuAction(id);
}

/** The rows that step the live output. */
export const TRANSPORT_ROWS: readonly KeyRow[] = [
  {
    id: "next",
    matches: (e) => NEXT_KEYS.has(e.key),
    preventDefault: true,
    act: (a) => a.sendTransportNext(),
  },
  {
    id: "prev",
    matches: (e) => PREV_KEYS.has(e.key),
    preventDefault: true,
    act: (a) => a.sendTransportPrev(),
  },
];

/** The whole keyboard map of the console's global handler. */
export const CONSOLE_KEY_ROWS: readonly KeyRow[] = [
  ...TRANSPORT_ROWS,
  {
    id: "blackout",
    matches: (e) => letter(e, "b"),
    preventDefault: false,
    act: (a) =>
      a.sendLiveCommand({ type: "blackout", on: !(a.getState().live?.state.blackout ?? false) }),
  },
  {
    id: "escape",
    matches: (e) => e.key === "Escape",
    preventDefault: false,
    // The first Escape takes an audience window out of full screen; the next clears the text.
    act: async (a) => {
      if (!(await a.exitAudienceFullscreen()))
        await a.sendLiveCommand({ type: "clear_layer", layer: "slide" });
    },
  },
  {
    id: "fullscreen",
    matches: (e) => letter(e, "f") && !altAlone(e),
    preventDefault: false,
    act: (a) => a.toggleAudienceFullscreen(),
  },
  {
    id: "audience",
    matches: (e) => ctrl(e) && e.shiftKey && letter(e, "o"),
    preventDefault: true,
    act: (a) => a.toggleAudienceOutput(),
  },
  {
    id: "stageLook",
    matches: (e) => ctrl(e) && e.shiftKey && letter(e, "l"),
    preventDefault: true,
    act: (a) => a.openStageLook(),
  },
  {
    id: "save",
    matches: (e) => ctrl(e) && letter(e, "s"),
    preventDefault: true,
    act: fileAction("save"),
  },
  {
    id: "export",
    matches: (e) => ctrl(e) && e.shiftKey && letter(e, "e"),
    preventDefault: true,
    act: fileAction("export"),
  },
  {
    id: "import",
    matches: (e) => ctrl(e) && !e.shiftKey && letter(e, "o"),
    preventDefault: true,
    act: fileAction("import"),
  },
];

/** Whether a key press comes from a place that takes typing. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName)) return true;
  return target.isContentEditable;
}

/** The rows a key press triggers, or none when the console must not act on it. */
export function matchingRows(
  event: KeyboardEvent,
  rows: readonly KeyRow[],
  state: { hotkeysEnabled: boolean; bibleMode: boolean },
): KeyRow[] {
  if (!state.hotkeysEnabled || state.bibleMode || isTypingTarget(event.target)) return [];
  if (belongsToLayer(event)) return [];
  return rows.filter((row) => row.matches(event));
}

/**
 * F7 toggles Bible mode everywhere, text fields and the splash included, but not while a
 * layer is open: the mode change would take the dialog's view (and what was typed in it) away.
 */
export function isBibleToggleKey(event: KeyboardEvent): boolean {
  return event.key === "F7" && !belongsToLayer(event);
}

/** Alt+F (Alt alone, either case) opens the File menu, except from a text field or a layer. */
export function isFileMenuKey(event: KeyboardEvent): boolean {
  return (
    altAlone(event) && letter(event, "f") && !isTypingTarget(event.target) && !belongsToLayer(event)
  );
}
