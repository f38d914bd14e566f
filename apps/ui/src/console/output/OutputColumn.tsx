// The OUTPUT column: what the audience sees, with quick controls over it, the
// screen of the audience output and the open audience windows, the next slide
// and the transport (Prev, Next, blackout).
import {
  ChevronLeft,
  ChevronRight,
  Eraser,
  EyeOff,
  Layers,
  Maximize2,
  MonitorUp,
  Plus,
  Share2,
  Volume2,
  VolumeX,
  X,
} from "lucide-react";
import { useState } from "react";
import type { ReactNode } from "react";
import { resolveMediaUrl } from "../../api/mediaUrl";
import { IconButton } from "../../controls/IconButton";
import { SlidePreviewFrame } from "../../controls/SlidePreviewFrame";
import { tooltipAttributes } from "../../controls/tooltipRules";
import { NextUpCard } from "../cards/NextUpCard";
import { RoleBadge } from "../cards/RoleBadge";
import { ScreenOverlaysPanel } from "../overlays/ScreenOverlaysPanel";
import { ShareAudienceDialog } from "../remote/ShareAudienceDialog";
import { monitorOfWindow, windowsOnMonitor } from "../store/outputWindows";
import { useShow, useShowStore } from "../store/useShow";
import {
  CLEAR_SLIDE,
  blackoutToggle,
  monitorLabel,
  outputPicture,
  previewVideoMuted,
  rowMonitor,
} from "./outputRules";
import { MediaProblemNotice } from "./MediaProblemNotice";
import { useProjectorPlayback } from "./useProjectorPlayback";
import { useVideoMute } from "./useVideoMute";

const ACTION_CLASSES = {
  on: "size-10 min-h-10 min-w-10 bg-live text-live-on hover:bg-live-hover hover:text-live-on",
  off: "size-10 min-h-10 min-w-10 bg-black/45 text-white/85 backdrop-blur-sm hover:bg-black/65 hover:text-white",
};

const SMALL_BUTTON =
  "flex min-h-8 items-center gap-1 rounded-control border border-line bg-surface-2 px-2 text-micro text-fg-2 hover:bg-surface-3 hover:text-fg [&_svg]:size-3.5";

export function OutputColumn() {
  const store = useShowStore();
  const show = useShow((s) => ({
    live: s.live,
    program: s.program,
    songs: s.songs,
    monitors: s.monitors,
    selectedMonitorIndex: s.selectedMonitorIndex,
    openAudienceMonitors: s.openAudienceMonitors,
    audienceWindows: s.audienceWindows,
    audienceOpen: s.audienceOpen,
  }));
  const [overlaysOpen, setOverlaysOpen] = useState(false);
  const [shareOpen, setShareOpen] = useState(false);
  const [muted, toggleMuted] = useVideoMute(show.openAudienceMonitors.length);
  const picture = outputPicture(show.live, show.program, show.songs);
  const open = show.openAudienceMonitors;
  const anyOpen = open.length > 0;
  const overlaysOn = (show.live?.overlays ?? []).some((o) => o.enabled);
  const background = picture.counts ? (show.live?.background ?? null) : null;
  const mediaKind = background
    ? (background.mediaKind ??
      (background.background.kind === "media"
        ? store.mediaKindForId(background.background.ref)
        : null))
    : null;

  // While an audience window plays the live video or track, the preview shows where that copy
  // is instead of running one of its own.
  const following = anyOpen || show.audienceOpen;
  const liveMedia =
    background?.background.kind === "media" ? (resolveMediaUrl(background.mediaUrl) ?? null) : null;
  const projector = useProjectorPlayback(following ? liveMedia : null);

  // Window and live failures are the store's to log; the preview simply stays as it was.
  const quiet = (work: Promise<unknown>) => void work.catch(() => undefined);
  const blackoutLabel = picture.blackout ? "Restore from blackout" : "Blackout";

  return (
    <aside
      aria-label="Output"
      data-tour="output-column"
      className="flex min-h-0 flex-col gap-3 overflow-y-auto p-3"
    >
      <div className="flex items-center gap-2">
        <span className="text-micro font-semibold tracking-caps text-fg-2">OUTPUT</span>
        <span className="ml-auto flex items-center gap-2">
          <button
            type="button"
            {...tooltipAttributes("Manage screen overlays (logo, text)")}
            aria-pressed={overlaysOn}
            onClick={() => setOverlaysOpen(true)}
            className={`${SMALL_BUTTON} ${overlaysOn ? "border-live bg-live/15 text-live-fg" : ""}`}
          >
            <Layers aria-hidden="true" />
            Overlays
          </button>
          {picture.onAir ? <RoleBadge role="live" /> : null}
        </span>
      </div>

      <div className="group relative" data-output-preview>
        <SlidePreviewFrame
          text={picture.shownText}
          live={picture.onAir}
          blackout={picture.blackout}
          background={background}
          mediaKind={mediaKind}
          textStyle={picture.counts ? show.live?.textStyle.style : null}
          scene={
            picture.counts && !picture.blackout && !picture.cleared
              ? (show.live?.cues.liveScene ?? null)
              : null
          }
          overlays={picture.counts ? show.live?.overlays : null}
          muteVideo={previewVideoMuted(muted, show.audienceOpen, open.length, picture.mediaEntry)}
          loopVideo={!picture.mediaEntry}
          audioMark={picture.mediaEntry}
          playback={following ? { kind: "follow", report: projector } : undefined}
        />
        <div
          role="group"
          aria-label="Output actions"
          className="absolute inset-x-0 bottom-0 flex items-end justify-center gap-2 rounded-b-card bg-gradient-to-t from-black/80 to-transparent px-2 pt-6 pb-2 opacity-0 transition-opacity group-focus-within:opacity-100 group-hover:opacity-100"
        >
          <IconButton
            label={muted ? "Unmute video" : "Mute video"}
            icon={muted ? <VolumeX /> : <Volume2 />}
            aria-pressed={muted}
            onClick={toggleMuted}
            className={muted ? ACTION_CLASSES.on : ACTION_CLASSES.off}
          />
          <IconButton
            label="Clear slide text"
            shortcut="Esc"
            icon={<Eraser />}
            disabled={!picture.slideTextVisible}
            onClick={() => quiet(store.sendLiveCommand(CLEAR_SLIDE))}
            className={picture.slideTextVisible ? ACTION_CLASSES.on : ACTION_CLASSES.off}
          />
          <IconButton
            label={blackoutLabel}
            shortcut="B"
            icon={<EyeOff />}
            aria-pressed={picture.blackout}
            onClick={() => quiet(store.sendLiveCommand(blackoutToggle(picture)))}
            className={picture.blackout ? ACTION_CLASSES.on : ACTION_CLASSES.off}
          />
          <IconButton
            id="open-audience-output"
            label={anyOpen ? "Toggle audience fullscreen" : "Open audience output"}
            shortcut={anyOpen ? "F" : "Ctrl+Shift+O"}
            icon={anyOpen ? <Maximize2 /> : <MonitorUp />}
            onClick={() =>
              quiet(anyOpen ? store.toggleAudienceFullscreen() : store.toggleAudienceOutput())
            }
            className={anyOpen ? ACTION_CLASSES.on : ACTION_CLASSES.off}
          />
        </div>
      </div>

      <MediaProblemNotice />

      <label className="flex flex-col gap-1">
        <span className="text-micro font-semibold tracking-caps text-fg-3 uppercase">
          Audience screen
        </span>
        <select
          id="output-screen-select"
          value={show.selectedMonitorIndex}
          onChange={(e) => store.setMonitorIndex(Number(e.target.value))}
          className="min-h-hit-min rounded-control border border-line bg-surface-2 px-2 text-label text-fg"
        >
          {show.monitors.map((m, i) => (
            <option key={m.index} value={i}>
              {monitorLabel(m, i)}
            </option>
          ))}
        </select>
      </label>

      <section
        aria-label="Audience outputs"
        className="flex flex-col gap-2 rounded-card border border-line bg-surface-2/50 p-2.5"
      >
        <div className="flex items-center gap-1.5">
          <span className="text-label font-medium text-fg">{`Audience Outputs (${open.length})`}</span>
          <span className="ml-auto flex items-center gap-1.5">
            <button
              type="button"
              {...tooltipAttributes("Share Audience view via URL or QR code")}
              onClick={() => setShareOpen(true)}
              className={SMALL_BUTTON}
            >
              <Share2 aria-hidden="true" />
              Share
            </button>
            <button
              type="button"
              {...tooltipAttributes("Open a new audience output window")}
              onClick={() => quiet(store.openNewAudienceOutput())}
              className={SMALL_BUTTON}
            >
              <Plus aria-hidden="true" />
              New Output
            </button>
          </span>
        </div>
        {open.length > 0 ? (
          <ul className="flex flex-col gap-1.5">
            {open.map((n) => (
              <AudienceRow key={n} n={n} />
            ))}
          </ul>
        ) : null}
        {show.monitors.length > 1 ? (
          <ul aria-label="Monitors" className="flex flex-col gap-1 border-t border-line pt-2">
            {show.monitors.map((m, i) => {
              const label = monitorLabel(m, i);
              const isOpen = windowsOnMonitor(show.audienceWindows, i).length > 0;
              return (
                <li key={m.index} className="flex items-center gap-2 text-label text-fg-2">
                  <Dot on={isOpen} />
                  <span className="min-w-0 flex-1 truncate">{label}</span>
                  <button
                    type="button"
                    aria-label={isOpen ? `Close output on ${label}` : `Open output on ${label}`}
                    onClick={() => quiet(store.toggleAudienceOnMonitor(i))}
                    className={SMALL_BUTTON}
                  >
                    {isOpen ? "Close" : "Open"}
                  </button>
                </li>
              );
            })}
          </ul>
        ) : null}
      </section>

      <NextUpCard text={picture.nextText} group={picture.nextGroup} compact />

      <div className="flex items-stretch gap-2">
        <TransportButton
          grow={1}
          label="Previous slide"
          shortcut="Left arrow"
          onClick={() => quiet(store.sendTransportPrev())}
          className="border border-line bg-surface-2 text-fg hover:bg-surface-3"
        >
          <ChevronLeft aria-hidden="true" />
          Prev
        </TransportButton>
        <TransportButton
          grow={1.12}
          label="Next slide"
          shortcut="Space or Right arrow"
          onClick={() => quiet(store.sendTransportNext())}
          className="bg-live font-semibold text-live-on hover:bg-live-hover"
        >
          Next
          <ChevronRight aria-hidden="true" />
        </TransportButton>
        <TransportButton
          grow={1}
          label={blackoutLabel}
          shortcut="B"
          pressed={picture.blackout}
          onClick={() => quiet(store.sendLiveCommand(blackoutToggle(picture)))}
          className={
            picture.blackout
              ? "border border-warn bg-warn-bg text-warn-fg"
              : "border border-line bg-surface-2 text-fg-2 hover:bg-surface-3 hover:text-fg"
          }
        >
          <EyeOff aria-hidden="true" />
        </TransportButton>
      </div>

      {overlaysOpen ? <ScreenOverlaysPanel onClose={() => setOverlaysOpen(false)} /> : null}
      {shareOpen ? <ShareAudienceDialog onClose={() => setShareOpen(false)} /> : null}
    </aside>
  );
}

function Dot({ on }: { on: boolean }) {
  return (
    <span
      aria-hidden="true"
      className={`size-2 shrink-0 rounded-full ${on ? "bg-live" : "bg-fg-faint/50"}`}
    />
  );
}

/** One open audience window: its monitor, full screen and close. */
function AudienceRow({ n }: { n: number }) {
  const store = useShowStore();
  const label = `audience-${n}`;
  const { monitors, selected, placed } = useShow((s) => ({
    monitors: s.monitors,
    selected: s.selectedMonitorIndex,
    placed: monitorOfWindow(s.audienceWindows, label),
  }));
  const name = `Audience ${n + 1}`;
  const quiet = (work: Promise<unknown>) => void work.catch(() => undefined);
  return (
    <li className="flex items-center gap-2 text-label text-fg">
      <Dot on />
      <span className="shrink-0">{name}</span>
      {monitors.length > 0 ? (
        <select
          aria-label={`Assign monitor for ${name}`}
          value={placed ?? rowMonitor(n, monitors.length, selected)}
          onChange={(e) => quiet(store.moveAudienceLabelToMonitor(label, Number(e.target.value)))}
          className="min-h-8 min-w-0 flex-1 rounded-control border border-line bg-surface-2 px-1.5 text-micro text-fg-2"
        >
          {monitors.map((m, i) => (
            <option key={m.index} value={i}>
              {monitorLabel(m, i)}
            </option>
          ))}
        </select>
      ) : (
        <span className="flex-1" />
      )}
      <IconButton
        label={`Toggle fullscreen on ${name}`}
        icon={<Maximize2 />}
        onClick={() => quiet(store.toggleAudienceFullscreenLabel(label))}
        className="size-8 min-h-8 min-w-8 [&_svg]:size-4"
      />
      <IconButton
        label={`Close ${name}`}
        icon={<X />}
        onClick={() => quiet(store.closeAudienceLabel(label))}
        className="size-8 min-h-8 min-w-8 [&_svg]:size-4"
      />
    </li>
  );
}

function TransportButton({
  grow,
  label,
  shortcut,
  pressed,
  onClick,
  className,
  children,
}: {
  grow: number;
  label: string;
  shortcut: string;
  pressed?: boolean;
  onClick: () => void;
  className: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={`${label} (${shortcut})`}
      aria-pressed={pressed}
      {...tooltipAttributes(label, shortcut)}
      onClick={onClick}
      style={{ flexGrow: grow, flexBasis: 0 }}
      className={`flex min-h-hit-min items-center justify-center gap-1 rounded-control px-2 text-label [&_svg]:size-4 ${className}`}
    >
      {children}
    </button>
  );
}
