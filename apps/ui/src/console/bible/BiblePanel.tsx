// Bible mode: the console's scripture panel. Pick a translation, find a passage by
// the book picker, a typed reference or a text search, select verses and send them
// to the screens, bookmark them or save them as a song of the program.
import { BiblePassagePane } from "./BiblePassagePane";
import { BibleBottomPanel } from "./BibleBottomPanel";
import { BiblePickerPane } from "./BiblePickerPane";
import { BibleToolbar } from "./BibleToolbar";
import { useBibleKeys } from "./useBibleKeys";
import { useBiblePanel } from "./useBiblePanel";

export function BiblePanel() {
  const [state, actions] = useBiblePanel();
  useBibleKeys(state, actions);
  return (
    <div
      id="console-mode-panel"
      role="tabpanel"
      aria-labelledby="console-mode-tab-bible"
      className="flex min-h-0 min-w-[24rem] flex-1 flex-col bg-surface-0"
    >
      <BibleToolbar state={state} actions={actions} />
      {state.error ? (
        <p
          role="alert"
          className="border-b border-warn/40 bg-warn-bg px-4 py-2 text-label text-warn-fg"
        >
          {state.error}
        </p>
      ) : null}
      <div className="grid min-h-0 flex-1 grid-cols-1 overflow-hidden min-[1024px]:grid-cols-[440px_1fr]">
        <BiblePickerPane state={state} actions={actions} />
        <BiblePassagePane state={state} actions={actions} />
      </div>
      <BibleBottomPanel state={state} actions={actions} />
    </div>
  );
}
