// The remote-control page a phone opens from the LAN server: a copy of the audience picture
// with its status badge, the next slide, and the previous, next and blackout buttons. Every
// text from the library reaches the DOM as text.
import { useMemo } from "react";
import { SlideContent } from "../render/SlideContent";
import { OverlayLayer } from "../render/OverlayLayer";
import { StageBackground } from "../render/StageBackground";
import { StageCanvas } from "../render/StageCanvas";
import { defaultEffectiveBackground } from "../render/backgrounds";
import { defaultSlideTextStyle } from "../render/textStyle";
import { initialRemoteView } from "./lanFeed";
import { withPinnedMedia } from "./lanLinks";
import type { RemotePicture } from "./remoteRules";
import { remotePicture } from "./remoteRules";
import { StageCaption } from "./StageCaption";
import type { FeedStatus } from "./useLanFeed";
import { useLanFeed } from "./useLanFeed";

const STATUS_TEXT: Record<FeedStatus, string> = {
  connecting: "Connecting…",
  connected: "Connected",
  reconnecting: "Reconnecting…",
  changed: "Link changed",
};

// Until the first state arrives: "No active slide" under the badge "LIVE".
const WAITING: RemotePicture = { ...remotePicture(initialRemoteView), badge: "LIVE" };

export function RemotePage({ pin }: { pin: string }) {
  const feed = useLanFeed("/ws", pin);
  const picture = useMemo(() => {
    if (!feed.state) return WAITING;
    const shown = remotePicture(feed.state);
    return { ...shown, view: withPinnedMedia(shown.view, pin) };
  }, [feed.state, pin]);

  return (
    <main className="lan-remote">
      <header className="lan-remote-header">
        <span className="lan-remote-brand">
          <span
            className={`lan-dot${feed.status === "connected" ? " lan-dot-on" : ""}`}
            aria-hidden="true"
          />
          Velto Remote
        </span>
        <span className="lan-remote-status" role="status">
          {STATUS_TEXT[feed.status]}
        </span>
      </header>
      <section className="lan-live-card" aria-label="Live">
        <RemoteStage picture={picture} />
        <span className={`lan-badge lan-badge-${picture.badge.toLowerCase()}`}>
          {picture.badge}
        </span>
      </section>
      <section className="lan-next-card" aria-label="Next slide">
        <div className="lan-next-head">
          <span>Next Slide</span>
          <span className="lan-next-group">{picture.nextGroup}</span>
        </div>
        {picture.nextText ? (
          <p className="lan-next-text">{picture.nextText}</p>
        ) : (
          <p className="lan-next-text lan-next-end">End of playlist</p>
        )}
      </section>
      <nav className="lan-controls" aria-label="Slide controls">
        <button type="button" className="lan-button lan-prev" onClick={() => feed.send("prev")}>
          ‹ Prev
        </button>
        <button type="button" className="lan-button lan-next" onClick={() => feed.send("next")}>
          Next ›
        </button>
        <button
          type="button"
          className={`lan-button lan-blackout${picture.blackedOut ? " lan-blackout-on" : ""}`}
          onClick={() => feed.send("blackout")}
        >
          {picture.blackedOut ? "Restore from Blackout" : "Blackout"}
        </button>
      </nav>
    </main>
  );
}

function RemoteStage({ picture }: { picture: RemotePicture }) {
  const { view } = picture;
  if (picture.stage === "blackout") {
    return (
      <StageCanvas>
        <div className="absolute inset-0 flex items-center justify-center bg-black">
          <StageCaption text="BLACKOUT" variant="remote" />
        </div>
      </StageCanvas>
    );
  }
  const background = view.background ?? defaultEffectiveBackground;
  return (
    <StageCanvas>
      <StageBackground
        effective={background}
        mediaKind={background.mediaKind}
        playVideo
        muteVideo
        loopVideo={background.source !== "song"}
      >
        {picture.stage === "idle" ? (
          <StageCaption text="No active slide" variant="remote" />
        ) : (
          <SlideContent
            text={picture.text}
            textStyle={view.textStyle?.style ?? defaultSlideTextStyle}
            scene={picture.stage === "scene" ? view.scene : null}
          />
        )}
        <OverlayLayer overlays={view.overlays} />
      </StageBackground>
    </StageCanvas>
  );
}
