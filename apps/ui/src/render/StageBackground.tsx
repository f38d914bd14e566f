// The background layers of a stage: wash (with the animated effect layer), media,
// dim, and the content above them. An audio background has no picture: its wash is the
// default look's, and the track plays beside it.
import { useEffect, useLayoutEffect, useRef } from "react";
import type { CSSProperties, ReactNode } from "react";
import type { EffectiveBackgroundView } from "../api/types";
import { resolveMediaUrl } from "../api/mediaUrl";
import {
  colorOf,
  defaultEffectiveBackground,
  dimOpacity,
  fxClassFor,
  washClassFor,
} from "./backgrounds";
import { AudioMark, AudioTrack } from "./AudioTrack";
import { retainFxPacer, wakeFxPacer } from "./fxPacer";
import { followPlayback, reportPlayback, startMovedMuted, startPlaying } from "./mediaSync";
import { useReplay } from "./useReplay";
import type { PlaybackSync } from "./mediaSync";
import { isPlaying } from "./playback";
import { bakeOrb, washBlurPx } from "./orbImage";
import { releaseVideo, takePreloadedVideo } from "./videoPreload";

export interface StageBackgroundProps {
  effective?: EffectiveBackgroundView | null;
  mediaKind?: string | null;
  playVideo?: boolean;
  muteVideo?: boolean;
  loopVideo?: boolean;
  animateFx?: boolean;
  centerLyrics?: boolean;
  /** Mark an audio background with a music note and, while it plays, its progress. */
  showAudio?: boolean;
  /** Hold the video or track where it is (a blackout), to go on from there when released. */
  paused?: boolean;
  /** Report the playback to another window, or follow another window's reports. */
  playback?: PlaybackSync;
  /** A new value plays an ended video or track again from its start. */
  replay?: number;
  className?: string;
  children?: ReactNode;
}

/** How long after the projector's copy has started the console's preview loads its own. */
export const FOLLOWER_LOAD_DELAY_MS = 400;

const FILL: CSSProperties = { position: "absolute", inset: 0, width: "100%", height: "100%" };
const FILL_STYLE = { position: "absolute", inset: "0", width: "100%", height: "100%" };

export function StageBackground({
  effective,
  mediaKind,
  playVideo = true,
  muteVideo = true,
  loopVideo = true,
  animateFx = true,
  centerLyrics = true,
  showAudio = false,
  paused = false,
  playback,
  replay = 0,
  className,
  children,
}: StageBackgroundProps) {
  const eff = effective ?? defaultEffectiveBackground;
  const bg = eff.background ?? defaultEffectiveBackground.background;
  const audio = bg.kind === "media" && mediaKind === "audio";
  // What the wash draws: an audio background shows the default look under its sound.
  const washRef = audio ? defaultEffectiveBackground.background.ref : bg.ref;
  const rootStyle: Record<string, string> = {};
  if (
    bg.kind === "preset" &&
    typeof bg.ref === "string" &&
    bg.ref.length === 7 &&
    bg.ref.startsWith("#")
  ) {
    rootStyle["--velto-custom"] = bg.ref;
  }

  const washClasses = ["velto-bg-blur"];
  const washStyle: Record<string, string | number> = { zIndex: 0 };
  const blurPx = `${typeof bg.blur === "number" ? bg.blur : 0}px`;
  let fxClass: string | undefined;
  if (bg.kind === "preset" || audio) {
    washClasses.push(washClassFor(washRef));
    washStyle["--velto-bg-blur"] = blurPx;
    fxClass = fxClassFor(washRef);
  } else if (bg.kind === "color") {
    const color = colorOf(bg.ref);
    if (color) washStyle.backgroundColor = color;
  } else if (bg.kind === "media") {
    washStyle["--velto-bg-blur"] = blurPx;
  }

  // The wash carries no blur filter: a filter makes the engine paint the whole wash (effects
  // included) into a layer of its own and blur it on every repaint, many times a second while
  // the effects move. A preset's wash is soft already, so its blurred look is drawn directly
  // (see stage.css): the orbs' pictures are baked with the extra blur, the edges fade the way
  // the blur fades them, and the grain, which any blur evens out, is left out. A media
  // background's wash is empty, so its blur has nothing to act on.
  washStyle.filter = "none";
  const extraBlur = bg.kind === "preset" || audio ? washBlurPx(bg.blur) : 0;

  const mediaUrl = bg.kind === "media" ? resolveMediaUrl(eff.mediaUrl) : undefined;
  const objectFit = bg.fit === "contain" ? "contain" : "cover";
  const dim = dimOpacity(bg.dim);
  const hasChildren = children !== undefined && children !== null && children !== false;
  const fxRef = useRef<HTMLDivElement>(null);
  const showsFx = Boolean(fxClass && animateFx);
  const custom = rootStyle["--velto-custom"];

  // The orbs show pre-blurred pictures of themselves (drawn before the first paint).
  useLayoutEffect(() => {
    const fx = fxRef.current;
    if (!showsFx || !fx) return;
    for (const orb of fx.querySelectorAll<HTMLElement>(".velto-fx-orb")) bakeOrb(orb, extraBlur);
  }, [showsFx, fxClass, custom, extraBlur]);

  // The background animations step only when their motion shows, and not while hidden. A stage
  // that draws no moving effect (reduced motion, a miniature off screen, a still wash) keeps no
  // pacer; one whose effect changes has the pacer look again.
  const moves = showsFx;
  useEffect(() => (moves ? retainFxPacer() : undefined), [moves]);
  const washKey = washClasses.join(" ");
  useEffect(() => {
    if (moves) wakeFxPacer();
  }, [moves, fxClass, washKey]);

  return (
    <div
      className={["velto-stage-root", className].filter(Boolean).join(" ")}
      data-bg-source={eff.source}
      data-animate-fx={animateFx ? "1" : "0"}
      style={rootStyle}
    >
      <div
        className={washClasses.join(" ")}
        style={washStyle}
        data-bg-blurred={extraBlur > 0 ? "1" : undefined}
      >
        {showsFx ? (
          <div ref={fxRef} className={`velto-fx ${fxClass}`}>
            <div className="velto-fx-orb velto-fx-orb-a" />
            <div className="velto-fx-orb velto-fx-orb-b" />
            <div className="velto-fx-orb velto-fx-orb-c" />
            <div className="velto-fx-leak" />
            <div className="velto-fx-veil" />
            <div className="velto-fx-grain" />
          </div>
        ) : null}
      </div>
      {mediaUrl && audio ? (
        playVideo ? (
          <AudioTrack
            key={mediaUrl}
            url={mediaUrl}
            muted={muteVideo}
            loop={loopVideo}
            showProgress={showAudio}
            paused={paused}
            playback={playback}
            replay={replay}
          />
        ) : showAudio ? (
          <AudioMark />
        ) : null
      ) : mediaUrl ? (
        mediaKind === "video" ? (
          playVideo ? (
            <PlayingVideo
              key={mediaUrl}
              url={mediaUrl}
              muted={muteVideo}
              loop={loopVideo}
              objectFit={objectFit}
              paused={paused}
              playback={playback}
              replay={replay}
            />
          ) : (
            <video
              key={mediaUrl}
              className="velto-bg-media"
              src={mediaUrl}
              muted
              playsInline
              preload="metadata"
              style={{ ...FILL, zIndex: 1, objectFit, pointerEvents: "none" }}
            />
          )
        ) : (
          <img
            className="velto-bg-media"
            src={mediaUrl}
            alt=""
            decoding="async"
            loading="lazy"
            style={{ ...FILL, zIndex: 1, objectFit }}
          />
        )
      ) : null}
      {dim > 0 ? <div className="velto-bg-dim" style={{ opacity: dim }} /> : null}
      {hasChildren ? (
        <div
          className="velto-stage-lyrics"
          style={
            centerLyrics
              ? { display: "flex", alignItems: "center", justifyContent: "center" }
              : undefined
          }
        >
          {children}
        </div>
      ) : null}
    </div>
  );
}

interface PlayingVideoProps {
  url: string;
  muted: boolean;
  loop: boolean;
  objectFit: "cover" | "contain";
  paused: boolean;
  playback: PlaybackSync | undefined;
  replay: number;
}

/**
 * A playing background video; on a refused start with sound it retries once muted. Its element
 * is the one the page loaded ahead for the address when there is one (videoPreload.ts), so a
 * video cued as the next slide shows its first frame the moment it goes live; else a new one.
 * The element lives in a slot of its own, made and let go outside React's drawing.
 *
 * A follower (the console's picture of the projector) plays nothing of its own accord: it loads
 * once the projector reports the video and keeps to the reported position.
 */
function PlayingVideo({
  url,
  muted,
  loop,
  objectFit,
  paused,
  playback,
  replay,
}: PlayingVideoProps) {
  const slot = useRef<HTMLDivElement>(null);
  const videoRef = useRef<HTMLVideoElement | null>(null);
  // The element was loaded ahead elsewhere and has not been started here yet.
  const moved = useRef(false);
  const following = playback?.kind === "follow";
  const followed = following ? playback.report : null;
  // The projector's copy has started (a copy still loading reports too, paused at its start).
  const reported =
    followed !== null && (isPlaying(followed) || followed.time > 0 || followed.ended);
  // Before the first paint, so the taken element's first frame is in the very first picture.
  useLayoutEffect(() => {
    const host = slot.current;
    if (!host) return;
    const taken = following ? null : takePreloadedVideo(url);
    moved.current = taken !== null;
    const video = taken ?? host.ownerDocument.createElement("video");
    video.className = "velto-bg-media";
    video.playsInline = true;
    video.autoplay = !following;
    if (!following && video.getAttribute("src") !== url) video.src = url;
    Object.assign(video.style, FILL_STYLE);
    host.appendChild(video);
    videoRef.current = video;
    return () => {
      videoRef.current = null;
      releaseVideo(video);
    };
  }, [url, following]);
  // Also before the first paint (layout effects run in order).
  useLayoutEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    video.loop = loop && !following;
    video.style.objectFit = objectFit;
  }, [url, loop, objectFit, following]);
  useEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    video.defaultMuted = muted;
    if (!following && !paused && muted && moved.current) {
      moved.current = false;
      return startMovedMuted(video);
    }
    video.muted = muted;
    if (following) return;
    if (paused) {
      video.pause();
      return;
    }
    moved.current = false;
    startPlaying(video);
  }, [url, muted, paused, following]);
  // A follower loads only once the projector's copy has started, and a moment after: until then
  // the two would share the machine while the projector draws its first frames.
  useEffect(() => {
    const video = videoRef.current;
    if (!video || !following || !reported || video.getAttribute("src") === url) return;
    const timer = window.setTimeout(() => {
      video.preload = "auto";
      video.src = url;
    }, FOLLOWER_LOAD_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [url, following, reported]);
  const follower = useRef<ReturnType<typeof followPlayback> | null>(null);
  useEffect(() => {
    const video = videoRef.current;
    if (!video || !following) return;
    const f = followPlayback(video);
    follower.current = f;
    return () => {
      f.dispose();
      follower.current = null;
    };
  }, [url, following]);
  useEffect(() => {
    follower.current?.update(followed);
  }, [followed]);
  const send = playback?.kind === "report" ? playback.report : null;
  useEffect(() => {
    const video = videoRef.current;
    if (!video || !send) return;
    return reportPlayback(video, url, send);
  }, [url, send]);
  useReplay(videoRef, replay, following || paused);
  return <div ref={slot} className="velto-bg-media-slot" style={{ ...FILL, zIndex: 1 }} />;
}
