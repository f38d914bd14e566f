// The sound of an audio background. It has no picture of its own: the stage shows the look
// beneath it. On the operator's canvases a music-note mark says a track is there and, while it
// plays, how far it has got; the audience sees nothing of it.
import { Music } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import type { CSSProperties } from "react";
import { playedFraction, progressLabel } from "./audioTrack";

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
}

/** A playing track; on a refused start with sound it retries once muted, as a video does. */
export function AudioTrack({ url, muted, loop, showProgress }: AudioTrackProps) {
  const ref = useRef<HTMLAudioElement>(null);
  const [clock, setClock] = useState({ time: 0, duration: Number.NaN });
  useEffect(() => {
    const audio = ref.current;
    if (!audio) return;
    audio.defaultMuted = muted;
    audio.muted = muted;
    const start = async (): Promise<void> => audio.play();
    start().catch(() => {
      if (audio.muted) return;
      audio.muted = true;
      start().catch(() => undefined);
    });
  }, [url, muted]);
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
        autoPlay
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
