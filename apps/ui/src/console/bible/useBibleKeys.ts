// Listens for the Bible panel's keys on the window (capture phase) while the panel
// is shown, and carries out what bibleKeyMeaning says. A key pressed while a dialog,
// popover or menu is open is that layer's (../keys/layers.ts).
import { useEffect, useRef } from "react";
import { belongsToLayer } from "../keys/layers";
import type { BiblePanelState } from "./biblePanelState";
import type { BibleKeyMeaning } from "./bibleKeys";
import { bibleKeyMeaning } from "./bibleKeys";
import type { BiblePanelActions } from "./useBiblePanel";

export function useBibleKeys(state: BiblePanelState, actions: BiblePanelActions): void {
  const latest = useRef({ state, actions });
  useEffect(() => {
    latest.current = { state, actions };
  });

  useEffect(() => {
    // A focused button is pressed on the release of Space: a Space the panel used as a
    // step must not also press the button.
    let handledKey: string | null = null;
    const act = (meaning: BibleKeyMeaning) => {
      const { actions: a } = latest.current;
      switch (meaning.kind) {
        case "cycleTranslation":
          a.cycleTranslation();
          return;
        case "step":
          a.dispatch({
            type: "stepped",
            chapter: meaning.chapter,
            verse: meaning.verse,
            pending: !meaning.sendNow,
          });
          if (meaning.sendNow) void a.send([meaning.verse]);
          return;
        case "send":
          void a.send();
          return;
        case "clear":
          void a.clear();
          return;
        case "books":
          a.dispatch({ type: "viewSet", view: "books" });
          return;
      }
    };
    const onKeyDown = (event: KeyboardEvent) => {
      handledKey = null;
      if (belongsToLayer(event)) return;
      const meaning = bibleKeyMeaning(event, latest.current.state);
      if (!meaning) return;
      event.preventDefault();
      if (meaning.kind === "step") event.stopPropagation();
      handledKey = event.key;
      act(meaning);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (handledKey !== null && event.key === handledKey) event.preventDefault();
      handledKey = null;
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("keyup", onKeyUp, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("keyup", onKeyUp, true);
    };
  }, []);
}
