// The stage-look editor's header: status, "Save Theme" (window copy), "Revert", and
// the three ways to apply the draft; the embedded copy's pop-out button.
import { useState } from "react";
import { BookmarkPlus, Check, ExternalLink, ListMusic, Music, Radio, X } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import { distinctSongIds } from "../shared/programSongs";
import { useShow } from "../store/useShow";
import { SaveThemeForm } from "./SaveThemeForm";
import { useStageLookDraft } from "./StageLookDraftProvider";
import type { ApplyTarget } from "./useApplyLook";

const BUTTON =
  "flex min-h-hit-min items-center gap-1.5 rounded-control border px-2.5 text-label font-medium transition-colors disabled:opacity-40 [&_svg]:size-4";
const PLAIN = "border-line-strong bg-surface-2 text-fg hover:bg-surface-3";

export interface LookHeaderProps {
  variant: "window" | "embedded";
  confirmation: string | null;
  confirm: (message: string) => void;
  running: boolean;
  apply: (target: ApplyTarget) => void;
  onPopOut?: () => void;
}

export function LookHeader({
  variant,
  confirmation,
  confirm,
  running,
  apply,
  onPopOut,
}: LookHeaderProps) {
  const { dirty, revertDraft } = useStageLookDraft();
  const { presentation, program } = useShow((s) => ({
    presentation: s.presentation,
    program: s.program,
  }));
  const [saving, setSaving] = useState(false);
  const song = presentation?.song ?? null;
  const songs = distinctSongIds(program).length;
  const programTitle = program?.title ?? "Program";
  const status = confirmation ?? (dirty ? "Unsaved edits" : null);
  return (
    <header className="flex flex-wrap items-center gap-2 border-b border-line bg-surface-1 px-3 py-2">
      <h2 className="text-micro font-semibold tracking-caps text-fg-2">STAGE THEME</h2>
      <span role="status" className="min-w-0 flex-1 truncate text-label text-live-fg">
        {status}
      </span>
      {variant === "window" ? (
        saving ? (
          <SaveThemeForm
            placeholder="Theme name"
            onSaved={(name) => {
              setSaving(false);
              confirm(`Saved "${name}"`);
            }}
            onCancel={() => setSaving(false)}
            buttons={(busy) => (
              <>
                <IconButton
                  type="submit"
                  label="Confirm save theme"
                  icon={<Check />}
                  disabled={busy}
                />
                <IconButton
                  label="Cancel save theme"
                  icon={<X />}
                  onClick={() => setSaving(false)}
                />
              </>
            )}
          />
        ) : (
          <button type="button" onClick={() => setSaving(true)} className={`${BUTTON} ${PLAIN}`}>
            <BookmarkPlus aria-hidden="true" />
            Save Theme
          </button>
        )
      ) : null}
      {dirty ? (
        <button
          type="button"
          disabled={running}
          onClick={revertDraft}
          className={`${BUTTON} ${PLAIN}`}
        >
          Revert
        </button>
      ) : null}
      <button
        type="button"
        disabled={running || !song}
        data-tooltip={
          song ? `Save this look to "${song.title}"` : "Select a song to apply this theme"
        }
        onClick={() => apply("song")}
        className={`${BUTTON} ${PLAIN}`}
      >
        <Music aria-hidden="true" />
        This Song
      </button>
      <button
        type="button"
        disabled={running || songs === 0}
        data-tooltip={`Apply this look to all ${songs} song(s) in "${programTitle}"`}
        onClick={() => apply("program")}
        className={`${BUTTON} ${PLAIN}`}
      >
        <ListMusic aria-hidden="true" />
        {`Whole Program (${songs})`}
      </button>
      <button
        type="button"
        disabled={running || !dirty}
        data-tooltip="Temporary live override only"
        data-tooltip-shortcut="Ctrl+Enter"
        onClick={() => apply("live")}
        className={`${BUTTON} border-live bg-live text-live-on hover:bg-live-hover`}
      >
        <Radio aria-hidden="true" />
        Live Only
      </button>
      {variant === "embedded" && onPopOut ? (
        <IconButton label="Pop out to separate window" icon={<ExternalLink />} onClick={onPopOut} />
      ) : null}
    </header>
  );
}
