// The Bible panel's keys: what a key press means, from the key, where it was typed
// and the panel's state. Pure; useBibleKeys listens and carries the answer out.
import type { BiblePanelState } from "./biblePanelState";
import { chapterCount, stepTarget } from "./bibleRules";

export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey?: boolean;
  altKey?: boolean;
  target: EventTarget | null;
}

export type BibleKeyMeaning =
  | { kind: "cycleTranslation" }
  /** Moves the selection (and the chapter); `sendNow` sends the verse at once, else once the chapter is shown. */
  | { kind: "step"; chapter: number; verse: number; sendNow: boolean }
  | { kind: "send" }
  | { kind: "clear" }
  | { kind: "books" };

/** A place that takes typing: the panel leaves every key but Ctrl+T to it. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (typeof HTMLElement === "undefined" || !(target instanceof HTMLElement)) return false;
  return ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName);
}

const FORWARD = new Set(["ArrowRight", "ArrowDown", " ", "Spacebar"]);
const BACK = new Set(["ArrowLeft", "ArrowUp"]);

/**
 * The meaning of a key press in the panel, or null when the panel leaves it alone.
 * Enter sends the selection wherever the focus is outside a field, on a focused button too:
 * the operator's Enter always puts the verses on screen, whatever was clicked last.
 */
export function bibleKeyMeaning(press: KeyPress, state: BiblePanelState): BibleKeyMeaning | null {
  const ctrl = press.ctrlKey || press.metaKey;
  if (ctrl && (press.key === "t" || press.key === "T")) return { kind: "cycleTranslation" };
  if (isTextEntry(press.target)) return null;
  if (ctrl || press.altKey) return null;

  if (state.view === "chapters") {
    const chapters = chapterCount(state.books, state.book);
    if (press.key === "PageDown")
      return state.chapter < chapters
        ? { kind: "step", chapter: state.chapter + 1, verse: 1, sendNow: false }
        : null;
    if (press.key === "PageUp")
      return state.chapter > 1
        ? { kind: "step", chapter: state.chapter - 1, verse: 1, sendNow: false }
        : null;
    const direction = FORWARD.has(press.key) ? 1 : BACK.has(press.key) ? -1 : 0;
    if (direction !== 0) {
      const target = stepTarget(
        state.verses.map((v) => v.verse),
        state.chapter,
        chapters,
        state.anchor,
        direction,
      );
      if (!target) return null;
      return { ...target, kind: "step", sendNow: target.chapter === state.chapter };
    }
  }

  if (press.key === "Enter") {
    if (state.selection.length === 0) return null;
    return { kind: "send" };
  }
  if (press.key === ".") return { kind: "clear" };
  if (press.key === "Backspace") return { kind: "books" };
  return null;
}
