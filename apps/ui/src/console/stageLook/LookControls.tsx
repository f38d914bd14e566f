// The stage-look editor's controls: the dim and blur sliders, the tabs, the media
// search row, and the tile grid or the text style panel of the open tab.
import { useState } from "react";
import { Eraser, ImagePlus, Palette, Search, Sparkles, Type } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import { useShowStore } from "../store/useShow";
import type { EditorTab } from "./draftRules";
import { EDITOR_TABS } from "./draftRules";
import { ColorTiles, MediaTiles, PresetTiles } from "./LookTiles";
import { useStageLookDraft } from "./StageLookDraftProvider";
import { TextStylePanel } from "./TextStylePanel";

const TAB_ICONS = { presets: Sparkles, colors: Palette, media: ImagePlus, text: Type } as const;

export function LookControls({ className }: { className?: string }) {
  const store = useShowStore();
  const draft = useStageLookDraft();
  const [tab, setTab] = useState<EditorTab>("presets");
  const [search, setSearch] = useState("");
  const dim = draft.draftBackground.dim ?? 0;
  const blur = draft.draftBackground.blur ?? 0;
  return (
    <section
      aria-label="Stage look editor"
      className={["flex min-h-0 flex-col", className].filter(Boolean).join(" ")}
    >
      {tab !== "text" ? (
        <div className="flex flex-wrap items-center gap-3 border-b border-line px-3 py-2">
          <label className="flex min-w-[10rem] flex-1 items-center gap-2 text-label text-fg-2">
            Dim
            <input
              type="range"
              aria-label="Background dim"
              min={0}
              max={80}
              step={1}
              value={dim}
              onChange={(e) => draft.setDimBlur(Math.round(Number(e.target.value)), blur)}
              className="min-w-0 flex-1 accent-[var(--color-live)]"
            />
            <span className="w-7 text-right text-micro tabular-nums">{dim}</span>
          </label>
          <label className="flex min-w-[10rem] flex-1 items-center gap-2 text-label text-fg-2">
            Blur
            <input
              type="range"
              aria-label="Background blur"
              min={0}
              max={24}
              step={1}
              value={blur}
              onChange={(e) => draft.setDimBlur(dim, Math.round(Number(e.target.value)))}
              className="min-w-0 flex-1 accent-[var(--color-live)]"
            />
            <span className="w-7 text-right text-micro tabular-nums">{blur}</span>
          </label>
          <IconButton
            label="Clear background override"
            icon={<Eraser />}
            onClick={draft.requestClearBackgroundOverride}
          />
        </div>
      ) : null}
      <div
        role="toolbar"
        aria-label="Stage look tabs"
        className="flex gap-1 border-b border-line px-3 py-1.5"
      >
        {EDITOR_TABS.map(({ id, label }) => {
          const Icon = TAB_ICONS[id];
          return (
            <IconButton
              key={id}
              label={label}
              icon={<Icon />}
              aria-pressed={tab === id}
              onClick={() => setTab(id)}
              className={tab === id ? "bg-live/15 text-live-fg" : undefined}
            />
          );
        })}
      </div>
      {tab === "media" ? (
        <div className="flex items-center gap-2 border-b border-line px-3 py-2">
          <div className="relative flex-1">
            <Search
              aria-hidden="true"
              className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-fg-3"
            />
            <input
              type="search"
              value={search}
              placeholder="Search media"
              aria-label="Search media"
              onChange={(e) => setSearch(e.target.value)}
              className="min-h-8 w-full rounded-control border border-line-strong bg-surface-2 pr-2 pl-8 text-label text-fg outline-none focus:border-live"
            />
          </div>
          <IconButton
            label="Import media file"
            icon={<ImagePlus />}
            onClick={() => void store.importMediaFile()}
            className="text-live hover:text-live-hover"
          />
        </div>
      ) : null}
      {tab === "presets" ? <PresetTiles search={search} /> : null}
      {tab === "colors" ? <ColorTiles /> : null}
      {tab === "media" ? <MediaTiles search={search} /> : null}
      {tab === "text" ? <TextStylePanel /> : null}
    </section>
  );
}
