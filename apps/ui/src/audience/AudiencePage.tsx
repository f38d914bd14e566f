// The audience output: the pushed audience view on a 16:9 stage scaled to the
// window. During blackout the congregation sees pure black, nothing else; the slide's
// video or track waits beneath it, paused, to go on where it stopped.
import { useLayoutEffect } from "react";
import type { ReactNode } from "react";
import type { AudienceViewState } from "../api/types";
import { OverlayLayer } from "../render/OverlayLayer";
import { SlideContent } from "../render/SlideContent";
import { StageBackground } from "../render/StageBackground";
import { StageCanvas } from "../render/StageCanvas";
import { defaultEffectiveBackground } from "../render/backgrounds";
import { holdFxSteps } from "../render/fxPacer";
import type { PlaybackSync } from "../render/mediaSync";
import { defaultSlideTextStyle } from "../render/textStyle";
import { audienceMediaPolicy, showsSlideContent } from "./audienceState";
import { useFirstFrameGate } from "./useFirstFrameGate";

export interface AudienceViewProps {
  state: AudienceViewState;
  videoMuted: boolean;
  /** What shows while no slide is up; the audience window's waiting mark when not given. */
  idle?: ReactNode;
  /** Where the playback of the stage's video or track is reported (the projector's window). */
  playback?: PlaybackSync;
  /** A new value plays an ended video or track of the stage again (the slide was taken again). */
  replay?: number;
}

export function AudienceView({ state, videoMuted, idle, playback, replay }: AudienceViewProps) {
  const drawn = useFirstFrameGate(state);
  // Each pushed view may change the slide: it is drawn before the background takes its next step.
  useLayoutEffect(() => holdFxSteps(), [drawn]);
  return (
    <div className="flex min-h-screen w-full items-center justify-center bg-black">
      <div className="velto-audience-box" style={{ width: "min(100%, 177.78vh)" }}>
        <StageCanvas>
          <AudienceSlide
            state={drawn}
            videoMuted={videoMuted}
            idle={idle}
            playback={playback}
            replay={replay}
          />
          {drawn.blackout ? <AudienceBlackout /> : null}
        </StageCanvas>
      </div>
    </div>
  );
}

function AudienceBlackout() {
  return (
    <div
      className="velto-audience-blackout absolute inset-0 bg-black"
      style={{ zIndex: 30 }}
      data-blackout="1"
    />
  );
}

function AudienceSlide({ state, videoMuted, idle, playback, replay }: AudienceViewProps) {
  const background = state.background ?? defaultEffectiveBackground;
  const media = audienceMediaPolicy(background, videoMuted);
  // Under a blackout only the media is kept (paused, hidden): nothing else is drawn or moves.
  const dark = state.blackout;
  return (
    <StageBackground
      effective={background}
      mediaKind={background.mediaKind}
      playVideo
      muteVideo={media.muted}
      loopVideo={media.loop}
      paused={dark}
      animateFx={!dark}
      playback={playback}
      replay={replay}
    >
      {dark ? null : (
        <>
          {showsSlideContent(state) ? (
            <SlideContent
              text={state.text ?? ""}
              textStyle={state.textStyle?.style ?? defaultSlideTextStyle}
              scene={state.scene}
            />
          ) : (
            (idle ?? <WaitingMark />)
          )}
          <OverlayLayer overlays={state.overlays} />
        </>
      )}
    </StageBackground>
  );
}

function WaitingMark() {
  return (
    <div className="velto-audience-waiting flex min-h-48 flex-col items-center justify-center gap-4">
      <div
        aria-hidden="true"
        className="flex size-16 items-center justify-center rounded-card bg-live text-title font-bold text-live-on"
      >
        V
      </div>
      <p className="text-label tracking-caps text-fg-3">Waiting for slide</p>
    </div>
  );
}
