// The console's global keys: one window listener, a table of rows. A key press is
// ignored before the splash has gone, in text fields and editable content, and in
// Bible mode (which has its own keys). Every matching row acts.

export interface KeyActions {
  sendTransportNext: () => Promise<void>;
  sendTransportPrev: () => Promise<void>;
}

export interface KeyRow {
  matches: (event: KeyboardEvent) => boolean;
  preventDefault: boolean;
  act: (actions: KeyActions) => Promise<unknown>;
}

const NEXT_KEYS = new Set(["ArrowRight", "ArrowDown", " ", "Spacebar", "PageDown"]);
const PREV_KEYS = new Set(["ArrowLeft", "ArrowUp", "PageUp"]);

/** The rows that step the live output. */
export const TRANSPORT_ROWS: readonly KeyRow[] = [
  { matches: (e) => NEXT_KEYS.has(e.key), preventDefault: true, act: (a) => a.sendTransportNext() },
  { matches: (e) => PREV_KEYS.has(e.key), preventDefault: true, act: (a) => a.sendTransportPrev() },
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
  return rows.filter((row) => row.matches(event));
}
