// The stage-look editor, in its two places: embedded in the console's Themes mode
// (with a pop-out button) and as the whole stage-look window.
import { useState } from "react";
import { BookmarkPlus, Check } from "lucide-react";
import { PanelErrorBoundary } from "../../controls/PanelErrorBoundary";
import { LookControls } from "./LookControls";
import { LookHeader } from "./LookHeader";
import { LookPreview, PreviewTitle } from "./LookPreview";
import { SaveThemeForm } from "./SaveThemeForm";
import { StageLookDraftProvider } from "./StageLookDraftProvider";
import { StageThemesProvider } from "./StageThemesProvider";
import { useApplyLook } from "./useApplyLook";
import { useConfirmation } from "./useConfirmation";
import { WindowPreviewPane } from "./WindowPreviewPane";

export interface StageLookEditorProps {
  variant: "window" | "embedded";
  /** The embedded copy's pop-out button. */
  onPopOut?: () => void;
}

export function StageLookEditor(props: StageLookEditorProps) {
  return (
    <PanelErrorBoundary label="Themes">
      <StageThemesProvider>
        <StageLookDraftProvider>
          <EditorBody {...props} />
        </StageLookDraftProvider>
      </StageThemesProvider>
    </PanelErrorBoundary>
  );
}

function EditorBody({ variant, onPopOut }: StageLookEditorProps) {
  const [confirmation, confirm] = useConfirmation();
  const { running, apply } = useApplyLook(confirm);
  const header = (
    <LookHeader
      variant={variant}
      confirmation={confirmation}
      confirm={confirm}
      running={running}
      apply={(target) => void apply(target)}
      onPopOut={onPopOut}
    />
  );
  if (variant === "window") {
    return (
      <div className="flex h-dvh min-h-0 flex-col bg-surface-0 text-fg">
        {header}
        <WindowPreviewPane />
      </div>
    );
  }
  return (
    <div className="flex min-h-0 flex-1 flex-col bg-surface-0">
      {header}
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto lg:flex-row lg:overflow-hidden">
        <LookControls className="min-h-[260px] flex-1" />
        <aside
          aria-label="Theme Preview"
          className="flex shrink-0 flex-col gap-3 border-t border-line bg-surface-1 p-3 lg:w-[24rem] lg:overflow-y-auto lg:border-t-0 lg:border-l xl:w-[28rem]"
        >
          <h3 className="text-micro font-semibold tracking-caps text-fg-2">Theme Preview</h3>
          <PreviewTitle />
          <div className="aspect-video w-full overflow-hidden rounded-control border border-line">
            <LookPreview className="size-full" />
          </div>
          <ReusableThemeCard confirmation={confirmation} confirm={confirm} />
          <p className="text-micro text-fg-3">
            Click any song in the Setlist to preview its lyrics with this look, then apply to{" "}
            <strong className="text-fg-2">This Song</strong> or{" "}
            <strong className="text-fg-2">Whole Program</strong>.
          </p>
        </aside>
      </div>
    </div>
  );
}

function ReusableThemeCard({
  confirmation,
  confirm,
}: {
  confirmation: string | null;
  confirm: (message: string) => void;
}) {
  const [saving, setSaving] = useState(false);
  return (
    <div className="flex flex-col gap-2 rounded-card border border-line bg-surface-2 p-3">
      <div className="flex items-center justify-between gap-2">
        <h4 className="text-label font-semibold">Reusable Theme</h4>
        {confirmation ? (
          <span className="truncate text-micro text-live-fg">{confirmation}</span>
        ) : null}
      </div>
      {saving ? (
        <SaveThemeForm
          placeholder="e.g. Sunday Warm Gold"
          className="flex-wrap"
          onSaved={(name) => {
            setSaving(false);
            confirm(`Saved "${name}"`);
          }}
          onCancel={() => setSaving(false)}
          buttons={(busy) => (
            <>
              <button
                type="submit"
                disabled={busy}
                className="flex min-h-8 items-center gap-1 rounded-control bg-live px-2.5 text-label font-semibold text-live-on hover:bg-live-hover disabled:opacity-50 [&_svg]:size-4"
              >
                <Check aria-hidden="true" />
                Save Theme
              </button>
              <button
                type="button"
                onClick={() => setSaving(false)}
                className="min-h-8 rounded-control border border-line-strong px-2.5 text-label hover:bg-surface-3"
              >
                Cancel
              </button>
            </>
          )}
        />
      ) : (
        <button
          type="button"
          onClick={() => setSaving(true)}
          className="flex min-h-hit-min items-center justify-center gap-1.5 rounded-control border border-line-strong bg-surface-3 px-3 text-label hover:border-live/50 [&_svg]:size-4"
        >
          <BookmarkPlus aria-hidden="true" />
          Save as New Theme
        </button>
      )}
    </div>
  );
}
