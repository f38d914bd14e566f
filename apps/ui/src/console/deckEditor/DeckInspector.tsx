// The deck editor's inspector of the selected element: its image, or its text with the font,
// paragraph and box fill blocks; and its width and height.
import type { PptxSlideElement } from "../../api/types";
import { BoxFillBlock, FontBlock, ParagraphBlock } from "./DeckTextBlocks";
import { ImageSelect } from "./deckEditorWidgets";
import type { TextEdit } from "./deckRules";
import { elementText } from "./deckRules";

export interface InspectorProps {
  element: PptxSlideElement;
  options: Array<{ url: string; label: string }>;
  onChange: (element: PptxSlideElement) => void;
  onText: (edit: TextEdit) => void;
  onDelete: () => void;
}

const SIZES = [
  ["wPct", "Width"],
  ["hPct", "Height"],
] as const;

export function DeckInspector({ element, options, onChange, onText, onDelete }: InspectorProps) {
  const image = element.kind === "image";
  return (
    <div className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <span className="text-micro font-semibold tracking-caps text-fg-2">
          {image ? "Image Element" : "Text Element"}
        </span>
        <button type="button" onClick={onDelete} className="text-label text-warn-fg underline">
          Delete
        </button>
      </div>
      {image ? (
        <ImageSelect
          label="Element image"
          empty="Select image…"
          value={element.imageUrl ?? null}
          options={options}
          onChange={(url) => onChange({ ...element, imageUrl: url })}
        />
      ) : (
        <>
          <textarea
            aria-label="Slide element text"
            rows={3}
            value={elementText(element)}
            onChange={(e) => onText({ text: e.target.value })}
            className="rounded-control border border-line bg-surface-1 p-2 text-body"
          />
          <FontBlock element={element} onText={onText} />
          <ParagraphBlock element={element} onChange={onChange} onText={onText} />
          <BoxFillBlock element={element} onChange={onChange} />
        </>
      )}
      {SIZES.map(([key, label]) => (
        <label key={key} className="flex flex-col gap-1 text-label text-fg-2">
          {`${label} (${Math.round(element[key])}%)`}
          <input
            type="range"
            min={5}
            max={100}
            step={1}
            value={element[key]}
            onChange={(e) => onChange({ ...element, [key]: Number(e.target.value) })}
          />
        </label>
      ))}
    </div>
  );
}
