// The deck editor's slide list: add, pick, duplicate and delete slides.
import { Copy, Plus, Trash2 } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import type { DeckState } from "./deckRules";

export function DeckSlideList({
  state,
  onAdd,
  onPick,
  onDuplicate,
  onDelete,
}: {
  state: DeckState;
  onAdd: () => void;
  onPick: (index: number) => void;
  onDuplicate: (index: number) => void;
  onDelete: (index: number) => void;
}) {
  return (
    <nav aria-label="Slides" className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <span className="text-micro font-semibold tracking-caps text-fg-2">{`Slides (${state.slides.length})`}</span>
        <button
          type="button"
          onClick={onAdd}
          className="inline-flex items-center gap-1 rounded-control px-2 py-1 text-label hover:bg-surface-2 [&_svg]:size-3.5"
        >
          <Plus aria-hidden="true" />
          Add
        </button>
      </div>
      <ol className="flex flex-col gap-1">
        {state.slides.map((_, i) => (
          <li
            key={i}
            className={`flex items-center rounded-control border ${i === state.current ? "border-live bg-surface-3" : "border-line"}`}
          >
            <button
              type="button"
              aria-current={i === state.current ? "true" : undefined}
              onClick={() => onPick(i)}
              className="min-h-hit-min flex-1 px-2 text-left text-label"
            >
              {`Slide ${i + 1}`}
            </button>
            <IconButton
              label={`Duplicate Slide ${i + 1}`}
              icon={<Copy />}
              onClick={() => onDuplicate(i)}
              className="[&_svg]:size-4"
            />
            {state.slides.length > 1 ? (
              <IconButton
                label={`Delete Slide ${i + 1}`}
                icon={<Trash2 />}
                onClick={() => onDelete(i)}
                className="text-warn-fg [&_svg]:size-4"
              />
            ) : null}
          </li>
        ))}
      </ol>
    </nav>
  );
}
