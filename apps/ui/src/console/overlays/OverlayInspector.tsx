// The overlays panel's inspector: the selected overlay's name, its image or text
// settings, and its size and opacity. Typing is saved once it pauses; the field
// being typed in keeps its text whatever saved list comes back meanwhile.
import { useState } from "react";
import type { ReactNode } from "react";
import { Plus } from "lucide-react";
import type { StageOverlayView } from "../../api/types";
import { useShow, useShowStore } from "../store/useShow";
import type { EditingField, OverlayPatch } from "./overlayRules";
import { fontSizeFromInput, imageItems, imageOptionLabel } from "./overlayRules";
import type { OverlaysPanel } from "./useOverlaysPanel";

const FIELD =
  "min-h-8 w-full rounded-control border border-line-strong bg-surface-1 px-2 text-label text-fg outline-none focus:border-live";

function Labelled({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-label text-fg-2">
      {label}
      {children}
    </label>
  );
}

export function OverlayInspector({
  panel,
  overlay,
}: {
  panel: OverlaysPanel;
  overlay: StageOverlayView | null;
}) {
  const store = useShowStore();
  const mediaItems = useShow((s) => s.mediaItems);
  if (!overlay) {
    return (
      <div className="rounded-card bg-surface-2/60 p-3 text-label text-fg-3">
        Select or add an overlay to edit.
      </div>
    );
  }
  const id = overlay.id;
  const focus = (field: EditingField["field"]) => ({
    onFocus: () => panel.editing({ id, field }),
    onBlur: () => panel.editing(null),
  });
  const set = (patch: OverlayPatch) => panel.patch(id, patch, "later");
  const images = imageItems(mediaItems);
  return (
    <div className="flex flex-col gap-3 rounded-card bg-surface-2/60 p-3">
      <Labelled label="Name">
        <input
          aria-label="Name"
          value={overlay.name}
          onChange={(e) => set({ name: e.target.value })}
          {...focus("name")}
          className={FIELD}
        />
      </Labelled>
      {overlay.kind === "image" ? (
        <div className="flex flex-col gap-1">
          <div className="flex items-center justify-between text-label text-fg-2">
            Logo / Image
            <button
              type="button"
              onClick={() => void store.importMediaFile()}
              className="flex items-center gap-1 text-micro text-live-fg hover:underline [&_svg]:size-3.5"
            >
              <Plus aria-hidden="true" />
              Import
            </button>
          </div>
          <select
            aria-label="Logo / Image"
            value={overlay.mediaId ?? ""}
            onChange={(e) => {
              const item = images.find((i) => i.id === e.target.value);
              panel.patch(id, { mediaId: item?.id ?? null, mediaUrl: item?.url ?? null }, "now");
            }}
            className={FIELD}
          >
            <option value="">Choose image…</option>
            {images.map((item, i) => (
              <option key={item.id} value={item.id}>
                {imageOptionLabel(i + 1, item.bytes)}
              </option>
            ))}
          </select>
        </div>
      ) : (
        <>
          <Labelled label="Text">
            <textarea
              aria-label="Text"
              rows={2}
              value={overlay.text ?? ""}
              onChange={(e) => set({ text: e.target.value })}
              {...focus("text")}
              className={`${FIELD} py-1.5`}
            />
          </Labelled>
          <FontSizeField overlay={overlay} panel={panel} />
          <div className="grid grid-cols-2 gap-3">
            <Labelled label="Text Color">
              <input
                type="color"
                value={overlay.color ?? "#ffffff"}
                onChange={(e) => set({ color: e.target.value })}
                className="h-8 w-full cursor-pointer rounded-control border border-line-strong bg-surface-1"
              />
            </Labelled>
            <Labelled label="Box Color">
              <input
                type="color"
                value={overlay.backgroundColor ?? "#000000"}
                onChange={(e) => set({ backgroundColor: e.target.value })}
                className="h-8 w-full cursor-pointer rounded-control border border-line-strong bg-surface-1"
              />
            </Labelled>
          </div>
          <Range
            label={`Box Opacity (${overlay.backgroundOpacity ?? 0}%)`}
            min={0}
            max={100}
            value={overlay.backgroundOpacity ?? 0}
            onChange={(backgroundOpacity) => set({ backgroundOpacity })}
          />
          <div className="grid grid-cols-2 items-end gap-3">
            <Labelled label="Align">
              <select
                value={overlay.align ?? "center"}
                onChange={(e) => panel.patch(id, { align: e.target.value }, "now")}
                className={FIELD}
              >
                <option value="left">Left</option>
                <option value="center">Center</option>
                <option value="right">Right</option>
              </select>
            </Labelled>
            <label className="flex min-h-8 items-center gap-2 text-label text-fg-2">
              <input
                type="checkbox"
                checked={overlay.bold !== false}
                onChange={(e) => panel.patch(id, { bold: e.target.checked }, "now")}
                className="size-4 accent-[var(--color-live)]"
              />
              Bold
            </label>
          </div>
        </>
      )}
      <Range
        label={`Width (${Math.round(overlay.wPct)}%)`}
        min={4}
        max={100}
        value={overlay.wPct}
        onChange={(wPct) => set({ wPct })}
      />
      <Range
        label={`Height (${Math.round(overlay.hPct)}%)`}
        min={4}
        max={100}
        value={overlay.hPct}
        onChange={(hPct) => set({ hPct })}
      />
      <Range
        label={`Opacity (${overlay.opacity}%)`}
        min={10}
        max={100}
        value={overlay.opacity}
        onChange={(opacity) => set({ opacity })}
      />
    </div>
  );
}

function Range({
  label,
  min,
  max,
  value,
  onChange,
}: {
  label: string;
  min: number;
  max: number;
  value: number;
  onChange: (value: number) => void;
}) {
  return (
    <Labelled label={label}>
      <input
        type="range"
        min={min}
        max={max}
        value={value}
        onChange={(e) => onChange(Number(e.target.value))}
        className="w-full accent-[var(--color-live)]"
      />
    </Labelled>
  );
}

/** "Size (pt)": while focused it shows what is typed; an empty or zero entry counts as 28. */
function FontSizeField({ overlay, panel }: { overlay: StageOverlayView; panel: OverlaysPanel }) {
  const [typed, setTyped] = useState<string | null>(null);
  const shown = typed ?? String(overlay.fontSizePt ?? 28);
  return (
    <Labelled label="Size (pt)">
      <input
        type="number"
        min={8}
        max={160}
        value={shown}
        onFocus={() => {
          setTyped(String(overlay.fontSizePt ?? 28));
          panel.editing({ id: overlay.id, field: "fontSizePt" });
        }}
        onBlur={() => {
          setTyped(null);
          panel.editing(null);
        }}
        onChange={(e) => {
          setTyped(e.target.value);
          panel.patch(overlay.id, { fontSizePt: fontSizeFromInput(e.target.value) }, "later");
        }}
        className={FIELD}
      />
    </Labelled>
  );
}
