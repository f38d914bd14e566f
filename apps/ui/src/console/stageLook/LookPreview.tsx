// The stage-look preview: the draft's look over the selected song's first slide, or
// over the live cue. Tells the back end (which logs it) each new set of measures.
import { useCallback, useEffect, useRef } from "react";
import { systemStageLookPreviewReady } from "../../api/commands";
import { errorMessage, isInsideShell } from "../../api/client";
import { SlidePreviewFrame } from "../../controls/SlidePreviewFrame";
import type { StageMetrics } from "../../render/stageGeometry";
import { useShow } from "../store/useShow";
import { useStageLookDraft } from "./StageLookDraftProvider";
import { previewContent, previewReadyKey } from "./tileRules";

/** The preview's title line: what the preview shows (a song's first slide, or the live cue). */
export function PreviewTitle() {
  const title = useShow((s) => previewContent(s.presentation, s.live, s.program).title);
  return <p className="truncate text-micro tracking-caps text-live-fg">{title}</p>;
}

export function LookPreview({ className }: { className?: string }) {
  const { presentation, live, program } = useShow((s) => ({
    presentation: s.presentation,
    live: s.live,
    program: s.program,
  }));
  const draft = useStageLookDraft();
  const content = previewContent(presentation, live, program);
  const lastKey = useRef<string | null>(null);
  const hasSnapshot = live !== null;
  const hasSnapshotRef = useRef(hasSnapshot);
  const lastMetrics = useRef<StageMetrics | null>(null);

  const notify = useCallback((metrics: StageMetrics) => {
    lastMetrics.current = metrics;
    const key = previewReadyKey(metrics, hasSnapshotRef.current);
    if (key === lastKey.current || !isInsideShell()) return;
    lastKey.current = key;
    systemStageLookPreviewReady({ ...metrics, hasSnapshot: hasSnapshotRef.current }).catch(
      (error) => console.error("stage_look_preview_ready log failed", errorMessage(error)),
    );
  }, []);
  // A snapshot that first becomes available changes the key of the same measures.
  useEffect(() => {
    hasSnapshotRef.current = hasSnapshot;
    if (lastMetrics.current) notify(lastMetrics.current);
  }, [hasSnapshot, notify]);

  return (
    <SlidePreviewFrame
      text={content.cleared ? "" : content.text}
      blackout={content.blackout}
      background={draft.previewBackground}
      textStyle={draft.previewTextStyle}
      mediaKind={draft.previewMediaKind}
      onMetrics={notify}
      className={["rounded-none", className].filter(Boolean).join(" ")}
    />
  );
}
