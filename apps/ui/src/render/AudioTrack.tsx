// The sound of an audio background. It has no picture of its own: the stage shows the look
// beneath it. On the operator's canvases a music-note mark says a track is there and, while it
// plays, how far it has got; the audience sees nothing of it.
import { Music } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { CSSProperties } from "react";
import { playedFraction, progressLabel } from "./audioTrack";
import { reportPlayback, startPlaying } from "./mediaSync";
import type { PlaybackSync } from "./mediaSync";
import { isPlaying, positionAt } from "./playback";
import type { PlaybackReport } from "./playback";
import { useReplay } from "./useReplay";

const MARK: CSSProperties = {
  position: "absolute",
  inset: 0,
  zIndex: 1,
  display: "flex",
  flexDirection: "column",
  alignItems: "center",
  justifyContent: "center",
  gap: "1.5rem",
  color: "rgba(255, 255, 255, 0.8)",
  pointerEvents: "none",
};

export interface AudioTrackProps {
  url: string;
  muted: boolean;
  loop: boolean;
  /** Show the music-note mark and the track's progress (the operator's canvases). */
  showProgress: boolean;
  /** Hold the track where it is (a blackout), to go on from there when released. */
  paused?: boolean;
  /** Report the playback to another window, or show another window's instead of playing. */
  playback?: PlaybackSync;
  /** A new value plays an ended track again from its start. */
  replay?: number;
}

/**
 * A track. A follower (the console's picture of the projector's track) plays nothing: it shows
 * how far the projector's copy has got.
 */
export function AudioTrack(props: AudioTrackProps) {
  const { playback, showProgress } = props;
  if (playback?.kind === "follow") {
    return showProgress ? <FollowedProgress report={playback.report} /> : null;
  }
  return <PlayingAudio {...props} />;
}

/** A playing track; on a refused start with sound it retries once muted, as a video does. */
function PlayingAudio({
  url,
  muted,
  loop,
  showProgress,
  paused = false,
  playback,
  replay = 0,
}: AudioTrackProps) {
  const ref = useRef<HTMLAudioElement>(null);
  const [clock, setClock] = useState({ time: 0, duration: Number.NaN });
  useEffect(() => {
    const audio = ref.current;
    if (!audio) return;
    audio.defaultMuted = muted;
    audio.muted = muted;
    if (paused) audio.pause();
    else startPlaying(audio);
  }, [url, muted, paused]);
  const send = playback?.kind === "report" ? playback.report : null;
  useEffect(() => {
    const audio = ref.current;
    if (!audio || !send) return;
    return reportPlayback(audio, url, send);
  }, [url, send]);
  useReplay(ref, replay, paused);
  const follow = () => {
    const audio = ref.current;
    if (audio) setClock({ time: audio.currentTime, duration: audio.duration });
  };
  return (
    <>
      <audio
        ref={ref}
        className="velto-bg-audio"
        src={url}
        autoPlay={!paused}
        loop={loop}
        muted={muted}
        preload="auto"
        onTimeUpdate={showProgress ? follow : undefined}
        onDurationChange={showProgress ? follow : undefined}
        onSeeked={showProgress ? follow : undefined}
      />
      {showProgress ? <AudioProgress time={clock.time} duration={clock.duration} /> : null}
    </>
  );
}

/** The projector's progress, moved on between its reports while it plays. */
function FollowedProgress({ report }: { report: PlaybackReport | null }) {
  const [now, setNow] = useState(() => Date.now());
  const moving = report !== null && isPlaying(report);
  useEffect(() => {
    if (!moving) return;
    const timer = window.setInterval(() => setNow(Date.now()), FOLLOW_TICK_MS);
    return () => window.clearInterval(timer);
  }, [moving]);
  if (!report) return <AudioProgress time={0} duration={Number.NaN} />;
  return <AudioProgress time={positionAt(report, now)} duration={report.duration} />;
}

/** How often a followed track's clock moves on the operator's preview. */
const FOLLOW_TICK_MS = 250;

/** The mark with the played part of the track as a bar and as "elapsed / length". */
export function AudioProgress({ time, duration }: { time: number; duration: number }) {
  const fraction = playedFraction(time, duration);
  return (
    <div className="velto-audio-mark" data-audio-progress={fraction.toFixed(3)} style={MARK}>
      <Music aria-hidden="true" style={{ width: "9rem", height: "9rem" }} />
      <div
        role="progressbar"
        aria-label="Audio track"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(fraction * 100)}
        style={{
          width: "48rem",
          height: "0.9rem",
          borderRadius: "0.45rem",
          background: "rgba(255, 255, 255, 0.22)",
          overflow: "hidden",
        }}
      >
        <div
          style={{
            width: `${fraction * 100}%`,
            height: "100%",
            background: "rgba(255, 255, 255, 0.85)",
          }}
        />
      </div>
      <span style={{ fontSize: "2.75rem", fontVariantNumeric: "tabular-nums" }}>
        {progressLabel(time, duration)}
      </span>
    </div>
  );
}

/** The music-note mark alone: an audio background on a still canvas (a thumbnail). */
export function AudioMark() {
  return (
    <div className="velto-audio-mark" style={MARK}>
      <Music aria-hidden="true" style={{ width: "12rem", height: "12rem" }} />
    </div>
  );
}
