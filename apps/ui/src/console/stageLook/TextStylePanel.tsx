// The Text tab: presets, font, size, weight, colour, alignment, spacing, case and
// the four effects. Each change patches the draft's text style.
import type { ReactNode } from "react";
import { AlignCenter, AlignLeft, AlignRight, Eraser } from "lucide-react";
import type { SlideTextStylePayload, TextAlign } from "../../api/types";
import { IconButton } from "../../controls/IconButton";
import { resolveTextCase, slideFonts } from "../../render/textStyle";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { TEXT_CASE_OPTIONS, TEXT_PRESETS, withTextCase } from "./draftRules";
import { useStageLookDraft } from "./StageLookDraftProvider";

const FIELD =
  "min-h-8 rounded-control border border-line-strong bg-surface-2 px-2 text-label text-fg";
const SEG = "min-h-8 min-w-8 rounded-control border px-2 text-label transition-colors";
const SEG_ON = "border-live bg-live/15 text-live-fg";
const SEG_OFF = "border-line bg-surface-2 text-fg-2 hover:bg-surface-3";

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="grid grid-cols-[5.5rem_1fr] items-center gap-2">
      <span className="text-label text-fg-2">{label}</span>
      <div className="flex min-w-0 flex-wrap items-center gap-2">{children}</div>
    </div>
  );
}

function Slider({
  label,
  value,
  min,
  max,
  step,
  shown,
  onChange,
}: {
  label: string;
  value: number;
  min: number;
  max: number;
  step: number;
  shown: string;
  onChange: (value: number) => void;
}) {
  return (
    <>
      <input
        type="range"
        aria-label={label}
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(e) => onChange(Number(e.target.value))}
        className="min-w-0 flex-1 accent-[var(--color-live)]"
      />
      <span className="w-16 text-right text-micro text-fg-2 tabular-nums">{shown}</span>
    </>
  );
}

function Color({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <input
      type="color"
      aria-label={label}
      value={value.startsWith("#") && value.length === 7 ? value : "#000000"}
      onChange={(e) => onChange(e.target.value)}
      className="h-8 w-12 cursor-pointer rounded-control border border-line-strong bg-surface-2"
    />
  );
}

const ALIGNS: ReadonlyArray<[TextAlign, string, ReactNode]> = [
  ["left", "Align left", <AlignLeft key="l" className="size-4" />],
  ["center", "Align center", <AlignCenter key="c" className="size-4" />],
  ["right", "Align right", <AlignRight key="r" className="size-4" />],
];

export function TextStylePanel() {
  const store = useShowStore();
  const report = useReportFailure();
  const draft = useStageLookDraft();
  const { live, presentation } = useShow((s) => ({ live: s.live, presentation: s.presentation }));
  const style = draft.draftTextStyle;
  const patch = (over: Partial<SlideTextStylePayload>) =>
    draft.patchDraftTextStyle({ ...style, ...over });
  const source = draft.dirty ? "preview" : (live?.textStyle?.source ?? "default");
  const currentCase = resolveTextCase(style);
  const songId = presentation?.song.id ?? null;
  return (
    <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">
      <div className="flex items-center gap-2 border-b border-line px-3 py-1.5">
        <span className="text-micro font-semibold tracking-caps text-fg-2">TEXT STYLE</span>
        <span className="text-micro text-fg-3">{`Source: ${source}`}</span>
        <IconButton
          label="Clear text style override"
          icon={<Eraser />}
          onClick={draft.requestClearTextStyleOverride}
          className="ml-auto"
        />
      </div>
      <div className="flex flex-col gap-3 p-3">
        <div role="group" aria-label="Text style presets" className="flex flex-wrap gap-1.5">
          {TEXT_PRESETS.map((preset) => (
            <button
              key={preset.id}
              type="button"
              onClick={() => draft.patchDraftTextStyle(preset.style)}
              className={`${SEG} ${SEG_OFF}`}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <Row label="Font">
          <select
            aria-label="Font family"
            value={style.fontId}
            onChange={(e) => patch({ fontId: e.target.value })}
            className={FIELD}
          >
            {slideFonts.map((font) => (
              <option key={font.fontId} value={font.fontId}>
                {font.label}
              </option>
            ))}
          </select>
        </Row>
        <Row label="Size">
          <Slider
            label="Font size"
            min={2}
            max={8}
            step={0.1}
            value={style.sizeRem}
            shown={`${style.sizeRem.toFixed(1)}rem`}
            onChange={(sizeRem) => patch({ sizeRem })}
          />
        </Row>
        <Row label="Weight">
          <select
            aria-label="Font weight"
            value={style.weight}
            onChange={(e) => patch({ weight: Number(e.target.value) })}
            className={FIELD}
          >
            <option value={400}>Regular</option>
            <option value={600}>Semibold</option>
            <option value={700}>Bold</option>
          </select>
        </Row>
        <Row label="Color">
          <input
            type="color"
            aria-label="Text color"
            value={style.color.startsWith("#") ? style.color : "#edeff4"}
            onChange={(e) => patch({ color: e.target.value })}
            className="h-8 w-12 cursor-pointer rounded-control border border-line-strong bg-surface-2"
          />
        </Row>
        <Row label="Align">
          {ALIGNS.map(([align, label, icon]) => (
            <button
              key={align}
              type="button"
              aria-label={label}
              aria-pressed={style.align === align}
              onClick={() => patch({ align })}
              className={`${SEG} ${style.align === align ? SEG_ON : SEG_OFF}`}
            >
              {icon}
            </button>
          ))}
        </Row>
        <Row label="Line H.">
          <Slider
            label="Line height"
            min={0.9}
            max={1.6}
            step={0.05}
            value={style.lineHeight}
            shown={style.lineHeight.toFixed(2)}
            onChange={(lineHeight) => patch({ lineHeight })}
          />
        </Row>
        <Row label="Tracking">
          <Slider
            label="Letter spacing"
            min={-0.05}
            max={0.2}
            step={0.01}
            value={style.letterSpacingEm}
            shown={`${style.letterSpacingEm.toFixed(2)}em`}
            onChange={(letterSpacingEm) => patch({ letterSpacingEm })}
          />
        </Row>
        <Row label="Case">
          <div role="group" aria-label="Text case" className="flex flex-wrap gap-1">
            {TEXT_CASE_OPTIONS.map((option) => (
              <button
                key={option.id}
                type="button"
                aria-label={option.label}
                data-tooltip={option.label}
                aria-pressed={currentCase === option.id}
                onClick={() => draft.patchDraftTextStyle(withTextCase(style, option.id))}
                className={`${SEG} ${currentCase === option.id ? SEG_ON : SEG_OFF}`}
              >
                {option.glyph}
              </button>
            ))}
          </div>
        </Row>
        <span className="pt-1 text-micro font-semibold tracking-caps text-fg-2">Effects</span>
        <Effect
          label="Drop shadow"
          on={style.shadowEnabled}
          onToggle={(v) => patch({ shadowEnabled: v })}
        >
          <Row label="Blur">
            <Slider
              label="Shadow blur"
              min={0}
              max={32}
              step={1}
              value={style.shadowBlurPx}
              shown={`${style.shadowBlurPx}px`}
              onChange={(shadowBlurPx) => patch({ shadowBlurPx })}
            />
          </Row>
          <Row label="Color">
            <Color
              label="Shadow color"
              value={style.shadowColor}
              onChange={(shadowColor) => patch({ shadowColor })}
            />
          </Row>
        </Effect>
        <Effect
          label="Outline"
          on={style.outlineEnabled}
          onToggle={(v) => patch({ outlineEnabled: v })}
        >
          <Row label="Width">
            <Slider
              label="Outline width"
              min={1}
              max={6}
              step={1}
              value={style.outlineWidthPx}
              shown={`${style.outlineWidthPx}px`}
              onChange={(outlineWidthPx) => patch({ outlineWidthPx })}
            />
          </Row>
          <Row label="Color">
            <Color
              label="Outline color"
              value={style.outlineColor}
              onChange={(outlineColor) => patch({ outlineColor })}
            />
          </Row>
        </Effect>
        <Effect label="Glow" on={style.glowEnabled} onToggle={(v) => patch({ glowEnabled: v })}>
          <Row label="Blur">
            <Slider
              label="Glow blur"
              min={4}
              max={48}
              step={1}
              value={style.glowBlurPx}
              shown={`${style.glowBlurPx}px`}
              onChange={(glowBlurPx) => patch({ glowBlurPx })}
            />
          </Row>
          <Row label="Color">
            <Color
              label="Glow color"
              value={style.glowColor}
              onChange={(glowColor) => patch({ glowColor })}
            />
          </Row>
        </Effect>
        <Effect label="Bg box" on={style.boxEnabled} onToggle={(v) => patch({ boxEnabled: v })}>
          <Row label="Color">
            <Color
              label="Box color"
              value={style.boxColor}
              onChange={(boxColor) => patch({ boxColor })}
            />
          </Row>
          <Row label="Opacity">
            <Slider
              label="Box opacity"
              min={0}
              max={1}
              step={0.05}
              value={style.boxOpacity}
              shown={style.boxOpacity.toFixed(2)}
              onChange={(boxOpacity) => patch({ boxOpacity })}
            />
          </Row>
          <Row label="Pad">
            <Slider
              label="Box padding"
              min={0.25}
              max={2}
              step={0.05}
              value={style.boxPaddingRem}
              shown={`${style.boxPaddingRem.toFixed(2)}rem`}
              onChange={(boxPaddingRem) => patch({ boxPaddingRem })}
            />
          </Row>
        </Effect>
        {songId !== null ? (
          <button
            type="button"
            onClick={() => void store.setSongDefaultTextStyle(songId, style).catch(report)}
            className="self-start rounded-control border border-line-strong bg-surface-2 px-3 py-1.5 text-label hover:bg-surface-3"
          >
            Set as song default
          </button>
        ) : null}
      </div>
    </div>
  );
}

function Effect({
  label,
  on,
  onToggle,
  children,
}: {
  label: string;
  on: boolean;
  onToggle: (on: boolean) => void;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-2 rounded-control border border-line bg-surface-2/60 p-2">
      <label className="flex items-center justify-between gap-2 text-label text-fg">
        {label}
        <input
          type="checkbox"
          role="switch"
          aria-label={label}
          checked={on}
          onChange={(e) => onToggle(e.target.checked)}
          className="size-4 accent-[var(--color-live)]"
        />
      </label>
      {on ? children : null}
    </div>
  );
}
