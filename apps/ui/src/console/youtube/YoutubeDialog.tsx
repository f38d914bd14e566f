// The video download dialog: an address in, the back end downloads and imports it into the
// media library while its progress reports show here; "Download & Add" also puts the video on
// a media slide at the end of the program. It cannot be closed while a download runs, so the
// operator always sees how a download ended.
import { useEffect, useRef, useState } from "react";
import { Download, ListPlus } from "lucide-react";
import { errorMessage, isInsideShell } from "../../api/client";
import { mediaAddToProgram, mediaImportYoutube } from "../../api/commands";
import { onYoutubeProgress } from "../../api/subscriptions";
import type { YoutubeImportResultView } from "../../api/types";
import { ModalSheet } from "../../controls/ModalSheet";
import { useShowStore } from "../store/useShow";
import { STARTING_PROGRESS, canDownload, progressWidth, readProgress } from "./youtubeRules";
import type { YoutubeProgress } from "./youtubeRules";

export function YoutubeDialog({ onClose }: { onClose: () => void }) {
  const store = useShowStore();
  const [url, setUrl] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<YoutubeProgress | null>(null);
  const busyRef = useRef(false);
  // What a failed attempt had already done for an address: a retry of the same address goes on
  // from there, so a later failure never costs a second download or a second media slide.
  const done = useRef<{
    url: string;
    result: YoutubeImportResultView;
    slideId: string | null;
  } | null>(null);

  useEffect(() => {
    if (!isInsideShell()) return;
    let unlisten: (() => Promise<void>) | null = null;
    let gone = false;
    onYoutubeProgress((payload) => {
      const read = readProgress(payload);
      if (read && busyRef.current) setProgress(read);
    })
      .then((stop) => {
        if (gone) void stop();
        else unlisten = stop;
      })
      .catch((failure) => console.error("youtube progress subscription failed", failure));
    return () => {
      gone = true;
      if (unlisten) void unlisten();
    };
  }, []);

  const start = async (add: boolean) => {
    if (busyRef.current || !canDownload(url, false)) return;
    busyRef.current = true;
    setBusy(true);
    setError(null);
    setProgress(STARTING_PROGRESS);
    try {
      const address = url.trim();
      let step = done.current?.url === address ? done.current : null;
      if (!step) {
        const result = await mediaImportYoutube({ url: address });
        step = { url: address, result, slideId: null };
        done.current = step;
      }
      await store.refreshMediaItems();
      if (add) {
        if (step.slideId === null) {
          const { media, title } = step.result;
          const slide = await mediaAddToProgram({ mediaId: media.id, title });
          step.slideId = slide.id;
        }
        // Read now, not at the click: an override put on air during the download is cleared too.
        if (store.getState().live?.background.source === "override") {
          await store.liveClearBackground();
        }
        await store.refreshSongs();
        await store.addSongToPlaylist(step.slideId);
      }
      done.current = null;
      setUrl("");
      setProgress(null);
      busyRef.current = false;
      setBusy(false);
      onClose();
    } catch (failure) {
      setError(errorMessage(failure) || "YouTube download failed");
      busyRef.current = false;
      setBusy(false);
    }
  };

  const ready = canDownload(url, busy);
  return (
    <ModalSheet
      label="Download YouTube video"
      title="Download YouTube Video"
      closeLabel="Close YouTube dialog"
      closeDisabled={busy}
      onClose={onClose}
      onBackdropPress={() => {
        if (!busyRef.current) onClose();
      }}
      className="w-[28rem] max-w-[calc(100vw-2rem)] gap-3 rounded-card border border-line-strong bg-surface-1 p-5 shadow-pop"
    >
      <p className="text-label text-fg-2">
        Paste a YouTube link to download an ad-free local video copy into Velto.
      </p>
      <input
        type="url"
        aria-label="YouTube address"
        autoFocus
        disabled={busy}
        value={url}
        placeholder="https://www.youtube.com/watch?v=dQw4w9WgXcQ"
        onChange={(e) => setUrl(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter" && ready) {
            e.preventDefault();
            void start(true);
          }
        }}
        className="min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg disabled:opacity-60"
      />
      {busy && progress ? (
        <div className="flex flex-col gap-1.5" data-testid="youtube-progress">
          <span className="truncate text-label text-fg-2">{progress.message}</span>
          <div
            role="progressbar"
            aria-label="Download progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={progress.percent === null ? undefined : Math.round(progress.percent)}
            className="h-1.5 overflow-hidden rounded-pill bg-surface-2"
          >
            <div
              className="h-full rounded-pill bg-live transition-[width] duration-200"
              style={{ width: `${progressWidth(progress.percent)}%` }}
            />
          </div>
        </div>
      ) : null}
      {error !== null ? (
        <p role="alert" className="rounded-control bg-warn-bg px-3 py-2 text-label text-warn-fg">
          {error}
        </p>
      ) : null}
      <div className="flex justify-end gap-2">
        <button
          type="button"
          disabled={!ready}
          onClick={() => void start(false)}
          className="inline-flex min-h-hit-min items-center gap-1.5 rounded-control border border-line bg-surface-2 px-3 text-label text-fg-2 hover:bg-surface-3 disabled:opacity-45 [&_svg]:size-4"
        >
          <Download aria-hidden="true" />
          Download
        </button>
        <button
          type="button"
          disabled={!ready}
          onClick={() => void start(true)}
          className="inline-flex min-h-hit-min items-center gap-1.5 rounded-control bg-live px-3 text-label font-semibold text-live-on hover:bg-live/90 disabled:opacity-45 [&_svg]:size-4"
        >
          <ListPlus aria-hidden="true" />
          Download &amp; Add
        </button>
      </div>
    </ModalSheet>
  );
}
