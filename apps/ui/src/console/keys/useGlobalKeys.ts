import { useEffect, useRef } from "react";
import { useBoot } from "../boot/useBoot";
import { useConsoleMode } from "../shared/ConsoleModeProvider";
import { useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import type { KeyRow } from "./globalKeys";
import { CONSOLE_KEY_ROWS, isBibleToggleKey, matchingRows } from "./globalKeys";
import { watchLayerKeys } from "./layers";

/**
 * Listens for the console's global keys on the window while the console is mounted, and
 * gives the keys to the dialogs, popovers and menus while one is open (layers.ts).
 */
export function useGlobalKeys(rows: readonly KeyRow[] = CONSOLE_KEY_ROWS): void {
  const store = useShowStore();
  const report = useReportFailure();
  const { bootHotkeysEnabled } = useBoot();
  const { activeMode } = useConsoleMode();
  const state = useRef({ hotkeysEnabled: bootHotkeysEnabled, bibleMode: activeMode === "bible" });
  useEffect(() => {
    state.current = { hotkeysEnabled: bootHotkeysEnabled, bibleMode: activeMode === "bible" };
  }, [bootHotkeysEnabled, activeMode]);
  useEffect(() => watchLayerKeys(window), []);
  useEffect(() => {
    let handledKey: string | null = null;
    const onKey = (event: KeyboardEvent) => {
      handledKey = null;
      for (const row of matchingRows(event, rows, state.current)) {
        if (row.preventDefault) {
          event.preventDefault();
          handledKey = event.key;
        }
        row.act(store).catch(report);
      }
    };
    // A focused button acts on the release of Space or Enter: a key the console used
    // must not also press the button (a slide card would be staged).
    const onKeyUp = (event: KeyboardEvent) => {
      if (handledKey !== null && event.key === handledKey) event.preventDefault();
      handledKey = null;
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("keyup", onKeyUp);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("keyup", onKeyUp);
    };
  }, [rows, store, report]);
}

/** F7 switches between Bible mode and Show mode, in every mode and from any field. */
export function useBibleToggleKey(): void {
  const { toggleBibleMode } = useConsoleMode();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isBibleToggleKey(event)) return;
      event.preventDefault();
      toggleBibleMode();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [toggleBibleMode]);
}
