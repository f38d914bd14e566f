// The Bible panel's bottom tabs: the sent history and the sermon queue.
import type { BottomTab } from "./biblePanelState";
import type { BiblePartProps } from "./BibleToolbar";

export function BibleBottomPanel({ state, actions }: BiblePartProps) {
  const { bottomTab, history, queue } = state;
  const tabs: Array<[BottomTab, string]> = [
    ["history", `History (${history.length})`],
    ["queue", `Sermon Queue (${queue.length})`],
  ];
  const items = bottomTab === "history" ? history : queue;
  return (
    <div className="flex h-[9rem] shrink-0 flex-col border-t border-line bg-surface-1">
      <div role="tablist" aria-label="Sent and queued passages" className="flex gap-1 px-3 pt-2">
        {tabs.map(([id, label]) => (
          <button
            key={id}
            type="button"
            role="tab"
            aria-selected={bottomTab === id}
            onClick={() => actions.dispatch({ type: "bottomTabSet", tab: id })}
            className={`rounded-chip px-3 py-1 text-label ${bottomTab === id ? "bg-surface-3 text-fg" : "text-fg-3 hover:text-fg"}`}
          >
            {label}
          </button>
        ))}
      </div>
      <div
        role="tabpanel"
        className="flex min-h-0 flex-1 flex-wrap content-start gap-1.5 overflow-y-auto p-3"
      >
        {items.length === 0 ? (
          <p className="text-label text-fg-3">
            {bottomTab === "history"
              ? "Sent scriptures appear here for quick recall."
              : "Click Queue to bookmark verses for the sermon."}
          </p>
        ) : (
          items.map((item, i) => (
            <button
              key={`${item.id}-${i}`}
              type="button"
              onClick={() => actions.dispatch({ type: "recalled", item })}
              className="rounded-pill border border-line-strong bg-surface-2 px-3 py-1 text-label text-fg hover:border-live/50 hover:bg-surface-3"
            >
              {item.label}
            </button>
          ))
        )}
      </div>
    </div>
  );
}
