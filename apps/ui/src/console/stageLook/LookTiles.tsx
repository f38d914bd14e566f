// The stage-look editor's tile grids: background presets and saved themes, solid
// colours, and the media library. A click puts the tile's look into the draft; with a
// selected song a double-click (or "Set as song default") stores it as the song's.
import { useState } from "react";
import type { ReactNode } from "react";
import { Music, Pencil, Trash2 } from "lucide-react";
import { resolveMediaUrl } from "../../api/mediaUrl";
import type { MediaItemView, SongBackgroundPayload, StageThemeView } from "../../api/types";
import { BackgroundSwatch } from "../../controls/BackgroundSwatch";
import { IconButton } from "../../controls/IconButton";
import {
  backgroundPresets,
  colorBackground,
  effectiveBackgroundFor,
  mediaBackground,
  presetBackground,
  solidBackgroundPresets,
} from "../../render/backgrounds";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { validateThemeName } from "./draftRules";
import { useStageLookDraft } from "./StageLookDraftProvider";
import { useStageThemes } from "./StageThemesProvider";
import { themePreviewBackground } from "./themes";
import {
  backgroundTileActive,
  currentTileBackground,
  customTileActive,
  mediaCaption,
  mediaMatches,
  mediaTileActive,
  themeTileActive,
  withSliders,
} from "./tileRules";

export const TILE_GRID =
  "grid min-h-0 flex-1 content-start gap-3 overflow-y-auto p-3 [grid-template-columns:repeat(auto-fill,minmax(11rem,1fr))]";

interface TileProps {
  label: string;
  tooltip: string;
  active: boolean;
  onChoose: () => void;
  /** Stores the tile's look as the selected song's default; none without a song. */
  onSongDefault?: () => void;
  picture: ReactNode;
  extra?: ReactNode;
  caption?: ReactNode;
}

function Tile({
  label,
  tooltip,
  active,
  onChoose,
  onSongDefault,
  picture,
  extra,
  caption,
}: TileProps) {
  return (
    <div className="group relative flex flex-col gap-1">
      <button
        type="button"
        aria-label={label}
        aria-pressed={active}
        data-tooltip={tooltip}
        onClick={onChoose}
        onDoubleClick={onSongDefault}
        className={`relative aspect-video w-full overflow-hidden rounded-control border border-line transition-shadow focus-visible:outline-2 focus-visible:outline-focus ${active ? "ring-2 ring-live" : "hover:border-line-strong"}`}
      >
        {picture}
      </button>
      {extra}
      <span className="truncate text-micro text-fg-2">{caption ?? label}</span>
      {onSongDefault ? (
        <button
          type="button"
          onClick={onSongDefault}
          className="self-start text-micro text-fg-3 underline-offset-2 hover:text-live-fg hover:underline"
        >
          Set as song default
        </button>
      ) : null}
    </div>
  );
}

function useTileContext() {
  const store = useShowStore();
  const report = useReportFailure();
  const draft = useStageLookDraft();
  const { live, presentation, mediaItems } = useShow((s) => ({
    live: s.live,
    presentation: s.presentation,
    mediaItems: s.mediaItems,
  }));
  const dim = draft.draftBackground.dim ?? 0;
  const blur = draft.draftBackground.blur ?? 0;
  const current = currentTileBackground(
    { dirty: draft.dirty, background: draft.draftBackground },
    live,
  );
  const songId = presentation?.song.id ?? null;
  const songDefault =
    songId === null
      ? undefined
      : (background: SongBackgroundPayload, theme?: StageThemeView) => () => {
          void (async () => {
            try {
              await store.setSongDefaultBackground(songId, withSliders(background, dim, blur));
              if (theme) await store.setSongDefaultTextStyle(songId, theme.textStyle);
            } catch (error) {
              report(error);
            }
          })();
        };
  return { draft, dim, blur, current, mediaItems, songDefault };
}

/** Preset backgrounds, then the saved themes, both filtered by the search text. */
export function PresetTiles({ search }: { search: string }) {
  const { draft, dim, blur, current, mediaItems, songDefault } = useTileContext();
  const { themes } = useStageThemes();
  const needle = search.toLowerCase();
  return (
    <div className={TILE_GRID}>
      {backgroundPresets
        .filter((p) => p.label.toLowerCase().includes(needle))
        .map((preset) => {
          const bg = presetBackground(preset.id);
          return (
            <Tile
              key={preset.id}
              label={preset.label}
              tooltip={`Add ${preset.label} to preview`}
              active={backgroundTileActive(bg, current, dim, blur)}
              onChoose={() => draft.patchDraftBackground(withSliders(bg, dim, blur))}
              onSongDefault={songDefault?.(bg)}
              picture={
                <BackgroundSwatch
                  effective={effectiveBackgroundFor(bg, "preset", mediaItems)}
                  className="size-full"
                />
              }
            />
          );
        })}
      {themes
        .filter((t) => t.name.toLowerCase().includes(needle))
        .map((theme) => (
          <ThemeTile
            key={theme.id}
            theme={theme}
            active={themeTileActive(theme, current, draft.draftTextStyle, dim, blur)}
            mediaItems={mediaItems}
            onChoose={() => {
              const themeDim = theme.background.dim ?? 0;
              const themeBlur = theme.background.blur ?? 0;
              draft.loadLook(withSliders(theme.background, themeDim, themeBlur), theme.textStyle);
            }}
            onSongDefault={songDefault?.(theme.background, theme)}
          />
        ))}
    </div>
  );
}

function ThemeTile({
  theme,
  active,
  mediaItems,
  onChoose,
  onSongDefault,
}: {
  theme: StageThemeView;
  active: boolean;
  mediaItems: readonly MediaItemView[];
  onChoose: () => void;
  onSongDefault?: () => void;
}) {
  const { renameTheme, deleteTheme } = useStageThemes();
  const [renaming, setRenaming] = useState(false);
  const [name, setName] = useState(theme.name);
  const effective = themePreviewBackground(theme, mediaItems);
  const missing = effective.source === "theme_missing_media";
  const picture = (
    <BackgroundSwatch effective={effective} className="size-full">
      {missing ? (
        <span className="absolute inset-0 flex items-center justify-center text-micro text-fg-2">
          Media missing
        </span>
      ) : undefined}
    </BackgroundSwatch>
  );
  const extra = renaming ? (
    <form
      className="flex gap-1"
      onSubmit={(e) => {
        e.preventDefault();
        const checkedName = validateThemeName(name);
        setRenaming(false);
        if (checkedName.ok) void renameTheme(theme.id, checkedName.name);
      }}
    >
      <input
        autoFocus
        value={name}
        aria-label={`Rename ${theme.name}`}
        onChange={(e) => setName(e.target.value)}
        className="min-h-8 min-w-0 flex-1 rounded-control border border-line-strong bg-surface-2 px-2 text-label text-fg outline-none focus:border-live"
      />
      <button
        type="submit"
        className="rounded-control bg-live px-2 text-micro font-semibold text-live-on"
      >
        Save
      </button>
    </form>
  ) : (
    <div className="absolute top-1 right-1 hidden gap-1 group-focus-within:flex group-hover:flex">
      <IconButton
        label={`Rename ${theme.name}`}
        icon={<Pencil />}
        onClick={() => {
          setName(theme.name);
          setRenaming(true);
        }}
        className="min-h-8 min-w-8 bg-black/60 [&_svg]:size-4"
      />
      <IconButton
        label={`Delete ${theme.name}`}
        icon={<Trash2 />}
        onClick={() => {
          if (window.confirm(`Delete theme "${theme.name}"? This cannot be undone.`))
            void deleteTheme(theme.id);
        }}
        className="min-h-8 min-w-8 bg-black/60 [&_svg]:size-4"
      />
    </div>
  );
  return (
    <Tile
      label={theme.name}
      tooltip={`Load ${theme.name} into preview`}
      active={active}
      onChoose={onChoose}
      onSongDefault={onSongDefault}
      picture={picture}
      extra={extra}
    />
  );
}

export const CUSTOM_COLOR_START = "#1e3a5f";

/** The solid colours, then "Custom" with its colour field. */
export function ColorTiles() {
  const { draft, dim, blur, current, mediaItems, songDefault } = useTileContext();
  const [custom, setCustom] = useState(CUSTOM_COLOR_START);
  const customBg = colorBackground(custom);
  return (
    <div className={TILE_GRID}>
      {solidBackgroundPresets.map((preset) => {
        const bg = colorBackground(preset.colorHex ?? "#000000");
        return (
          <Tile
            key={preset.id}
            label={preset.label}
            tooltip={`Add ${preset.label} to preview`}
            active={backgroundTileActive(bg, current, dim, blur)}
            onChoose={() => draft.patchDraftBackground(withSliders(bg, dim, blur))}
            onSongDefault={songDefault?.(bg)}
            picture={
              <BackgroundSwatch
                effective={effectiveBackgroundFor(bg, "color", mediaItems)}
                className="size-full"
              />
            }
          />
        );
      })}
      <Tile
        label="Custom"
        tooltip="Add Custom to preview"
        active={customTileActive(current)}
        onChoose={() => draft.patchDraftBackground(withSliders(customBg, dim, blur))}
        onSongDefault={songDefault?.(customBg)}
        picture={
          <BackgroundSwatch
            effective={effectiveBackgroundFor(customBg, "color", mediaItems)}
            className="size-full"
          />
        }
        extra={
          <input
            type="color"
            value={custom}
            aria-label="Custom color"
            data-tooltip="Custom color"
            onChange={(e) => setCustom(e.target.value)}
            className="h-8 w-full cursor-pointer rounded-control border border-line-strong bg-surface-2"
          />
        }
      />
    </div>
  );
}

/** The media library, filtered by id or content hash. */
export function MediaTiles({ search }: { search: string }) {
  const store = useShowStore();
  const report = useReportFailure();
  const { draft, dim, blur, current, mediaItems, songDefault } = useTileContext();
  return (
    <div className={TILE_GRID}>
      {mediaItems
        .filter((item) => mediaMatches(item, search))
        .map((item) => {
          const bg = mediaBackground(item.id);
          return (
            <Tile
              key={item.id}
              label={item.id}
              tooltip="Add to preview"
              active={mediaTileActive(item.id, current, dim, blur)}
              onChoose={() => draft.patchDraftBackground(withSliders(bg, dim, blur))}
              onSongDefault={songDefault?.(bg)}
              caption={<span data-tooltip={item.id}>{mediaCaption(item)}</span>}
              picture={
                item.kind === "image" ? (
                  <img
                    src={resolveMediaUrl(item.url)}
                    alt=""
                    className="absolute inset-0 size-full object-cover"
                  />
                ) : (
                  <span className="absolute inset-0 flex items-center justify-center gap-1 bg-surface-3 text-label text-fg-2">
                    {item.kind === "audio" ? (
                      <>
                        <Music aria-hidden="true" className="size-4" />
                        Audio
                      </>
                    ) : (
                      "Video"
                    )}
                  </span>
                )
              }
              extra={
                <IconButton
                  label="Delete media"
                  icon={<Trash2 />}
                  onClick={() => void store.deleteMediaItem(item.id).catch(report)}
                  className="absolute top-1 right-1 hidden min-h-8 min-w-8 bg-black/60 group-focus-within:inline-flex group-hover:inline-flex [&_svg]:size-4"
                />
              }
            />
          );
        })}
    </div>
  );
}
