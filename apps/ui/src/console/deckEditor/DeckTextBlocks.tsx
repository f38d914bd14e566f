// The deck editor's blocks for a text element: font, paragraph and box fill. Every font,
// alignment and list change rewrites the whole element (deckRules' editText).
import {
  AlignCenter,
  AlignJustify,
  AlignLeft,
  AlignRight,
  List,
  ListOrdered,
  Minus,
  Plus,
} from "lucide-react";
import type { PptxSlideElement } from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { Block, toggleClass } from "./deckEditorWidgets";
import type { ListStyle, TextCase, TextEdit } from "./deckRules";
import {
  DEFAULT_FONT_PT,
  FONT_FAMILIES,
  FONT_MAX,
  FONT_MIN,
  FONT_SIZE_PRESETS,
  LIST_STYLES,
  changeCase,
  elementText,
  listStyleOf,
  steppedFontSize,
  typedFontSize,
} from "./deckRules";

export function FontBlock({
  element,
  onText,
}: {
  element: PptxSlideElement;
  onText: (edit: TextEdit) => void;
}) {
  const run = element.paragraphs[0]?.runs[0];
  const size = run?.fontSizePt ?? DEFAULT_FONT_PT;
  const bold = run?.bold ?? true;
  const italic = run?.italic ?? false;
  return (
    <Block title="Font">
      <select
        aria-label="Font family"
        value={run?.fontFamily ?? "Inter"}
        onChange={(e) => onText({ run: { fontFamily: e.target.value } })}
        className="min-h-hit-min rounded-control border border-line bg-surface-1 px-2 text-label"
      >
        {FONT_FAMILIES.map((f) => (
          <option key={f} value={f} style={{ fontFamily: f }}>
            {f}
          </option>
        ))}
      </select>
      <div className="flex items-center gap-1">
        <IconButton
          label="Decrease font size"
          icon={<Minus />}
          onClick={() => onText({ run: { fontSizePt: steppedFontSize(size, -2) } })}
        />
        <input
          type="number"
          aria-label="Font size"
          min={FONT_MIN}
          max={FONT_MAX}
          value={size}
          onChange={(e) => onText({ run: { fontSizePt: typedFontSize(e.target.value) } })}
          className="min-h-hit-min w-16 rounded-control border border-line bg-surface-1 px-2 text-label"
        />
        <IconButton
          label="Increase font size"
          icon={<Plus />}
          onClick={() => onText({ run: { fontSizePt: steppedFontSize(size, 2) } })}
        />
        <select
          aria-label="Font size preset"
          value={(FONT_SIZE_PRESETS as readonly number[]).includes(size) ? String(size) : ""}
          onChange={(e) => {
            if (e.target.value) onText({ run: { fontSizePt: Number(e.target.value) } });
          }}
          className="min-h-hit-min min-w-0 flex-1 rounded-control border border-line bg-surface-1 px-1 text-label"
        >
          <option value="">Size…</option>
          {FONT_SIZE_PRESETS.map((p) => (
            <option key={p} value={String(p)}>{`${p} pt`}</option>
          ))}
        </select>
      </div>
      <div className="flex items-center gap-1">
        <button
          type="button"
          aria-pressed={bold}
          onClick={() => onText({ run: { bold: !bold } })}
          className={toggleClass(bold)}
        >
          Bold
        </button>
        <button
          type="button"
          aria-pressed={italic}
          onClick={() => onText({ run: { italic: !italic } })}
          className={toggleClass(italic)}
        >
          Italic
        </button>
        <select
          aria-label="Text case"
          value=""
          onChange={(e) => {
            const to = e.target.value as TextCase | "";
            if (to) onText({ text: changeCase(elementText(element), to) });
          }}
          className="min-h-8 min-w-0 flex-1 rounded-control border border-line bg-surface-1 px-1 text-label"
        >
          <option value="">Aa Case…</option>
          <option value="upper">UPPERCASE</option>
          <option value="lower">lowercase</option>
          <option value="title">Title Case</option>
        </select>
      </div>
      <div className="flex items-center gap-2 text-label text-fg-2">
        <label className="flex items-center gap-1">
          <input
            type="color"
            aria-label="Text Color"
            value={run?.color ?? "#ffffff"}
            onChange={(e) => onText({ run: { color: e.target.value } })}
          />
          Text Color
        </label>
        <label className="flex items-center gap-1">
          <input
            type="color"
            aria-label="Highlight"
            value={run?.highlightColor ?? "#facc15"}
            onChange={(e) => onText({ run: { highlightColor: e.target.value } })}
          />
          Highlight
        </label>
        {run?.highlightColor ? (
          <button
            type="button"
            onClick={() => onText({ run: { highlightColor: null } })}
            className="underline"
          >
            Clear
          </button>
        ) : null}
      </div>
    </Block>
  );
}

const ALIGNS = [
  ["left", "Align left", <AlignLeft key="l" />],
  ["center", "Align center", <AlignCenter key="c" />],
  ["right", "Align right", <AlignRight key="r" />],
  ["justify", "Justify", <AlignJustify key="j" />],
] as const;
const VERTICALS = [
  ["top", "Top"],
  ["center", "Middle"],
  ["bottom", "Bottom"],
] as const;

export function ParagraphBlock({
  element,
  onChange,
  onText,
}: {
  element: PptxSlideElement;
  onChange: (element: PptxSlideElement) => void;
  onText: (edit: TextEdit) => void;
}) {
  const paragraph = element.paragraphs[0];
  const align = paragraph?.align ?? "center";
  const vertical = element.verticalAlign ?? "center";
  const listStyle = listStyleOf(paragraph?.bullet);
  return (
    <Block title="Paragraph">
      <div className="flex gap-1">
        {ALIGNS.map(([value, label, icon]) => (
          <button
            key={value}
            type="button"
            aria-label={label}
            data-tooltip={label}
            aria-pressed={align === value}
            onClick={() => onText({ align: value })}
            className={toggleClass(align === value)}
          >
            {icon}
          </button>
        ))}
      </div>
      <div className="flex gap-1">
        {VERTICALS.map(([value, label]) => (
          <button
            key={value}
            type="button"
            aria-label={`Vertical align ${label.toLowerCase()}`}
            aria-pressed={vertical === value}
            onClick={() => onChange({ ...element, verticalAlign: value })}
            className={toggleClass(vertical === value)}
          >
            {label}
          </button>
        ))}
      </div>
      <div className="flex items-center gap-1">
        {listStyle === "numbered" ? (
          <ListOrdered aria-hidden="true" className="size-4 text-fg-3" />
        ) : (
          <List aria-hidden="true" className="size-4 text-fg-3" />
        )}
        <select
          aria-label="List style"
          value={listStyle}
          onChange={(e) => onText({ listStyle: e.target.value as ListStyle })}
          className="min-h-8 min-w-0 flex-1 rounded-control border border-line bg-surface-1 px-1 text-label"
        >
          {LIST_STYLES.map((s) => (
            <option key={s.style} value={s.style}>
              {s.label}
            </option>
          ))}
        </select>
      </div>
    </Block>
  );
}

export function BoxFillBlock({
  element,
  onChange,
}: {
  element: PptxSlideElement;
  onChange: (element: PptxSlideElement) => void;
}) {
  return (
    <Block title="Box Fill">
      <div className="flex items-center gap-2 text-label text-fg-2">
        <input
          type="color"
          aria-label="Box fill color"
          value={element.fillColor ?? "#000000"}
          onChange={(e) => onChange({ ...element, fillColor: e.target.value })}
        />
        {element.fillColor ? (
          <button
            type="button"
            onClick={() => onChange({ ...element, fillColor: null })}
            className="underline"
          >
            Clear
          </button>
        ) : null}
      </div>
    </Block>
  );
}
