// The editor's three ways to apply the draft ("This Song", "Whole Program", "Live
// Only") and Ctrl+Enter. While one runs the others wait; a failure stops the rest of
// its calls, shows no confirmation and reaches the application toast.
import { useCallback, useEffect, useRef, useState } from "react";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { useStageLookDraft } from "./StageLookDraftProvider";
import { applyLookToProgram, applyLookToSong } from "./themes";

export type ApplyTarget = "song" | "program" | "live";

export function appliedToSongText(title: string | null | undefined): string {
  return title ? `Applied to "${title}"` : "Applied to song";
}

export function appliedToProgramText(songs: number, programTitle: string): string {
  return `Applied to ${songs} ${songs === 1 ? "song" : "songs"} in ${programTitle}`;
}

export function useApplyLook(confirm: (message: string) => void) {
  const store = useShowStore();
  const report = useReportFailure();
  const draft = useStageLookDraft();
  const { presentation, program } = useShow((s) => ({
    presentation: s.presentation,
    program: s.program,
  }));
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);
  const latest = useRef({ draft, presentation, program });
  useEffect(() => {
    latest.current = { draft, presentation, program };
  });

  const apply = useCallback(
    async (target: ApplyTarget, quiet = false) => {
      const { draft: d, presentation: p, program: prog } = latest.current;
      if (runningRef.current) return;
      if (target === "live" && !d.dirty) return;
      if (target === "song" && !p) return;
      runningRef.current = true;
      setRunning(true);
      try {
        if (target === "live") {
          await d.applyDraft();
          if (!quiet) confirm("Applied to live output");
        } else if (target === "song" && p) {
          await applyLookToSong(store, p.song.id, d.draftBackground, d.draftTextStyle);
          await d.refreshSongDefaults();
          confirm(appliedToSongText(p.song.title));
        } else if (target === "program") {
          const songs = await applyLookToProgram(store, d.draftBackground, d.draftTextStyle);
          await d.refreshSongDefaults();
          confirm(appliedToProgramText(songs, prog?.title ?? "Program"));
        }
      } catch (error) {
        report(error);
      } finally {
        runningRef.current = false;
        setRunning(false);
      }
    },
    [store, report, confirm],
  );

  // Ctrl+Enter (or Meta+Enter) anywhere in the page applies a dirty draft to the live output.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || !(event.ctrlKey || event.metaKey)) return;
      if (!latest.current.draft.dirty) return;
      event.preventDefault();
      void apply("live", true);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [apply]);

  return { running, apply };
}
