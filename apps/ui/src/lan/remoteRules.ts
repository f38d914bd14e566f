// What the remote-control page shows for a remote state: the picture of its stage (the audience
// view, or one made from the state's own fields when the view is absent), the stage's caption
// and badge, the next-slide card and the blackout button. Pure functions.
import type { AudienceViewState, EffectiveBackgroundView } from "../api/types";
import { backgroundPresets, defaultEffectiveBackground } from "../render/backgrounds";
import { defaultEffectiveTextStyle, isPlaceholderText } from "../render/textStyle";
import type { LanRemoteView } from "./lanFeed";

/** What the stage holds: the caption "BLACKOUT", a scene, the slide text, or "No active slide". */
export type RemoteStage = "blackout" | "scene" | "text" | "idle";
export type RemoteBadge = "LIVE" | "BLACKOUT" | "READY";

export interface RemotePicture {
  view: AudienceViewState;
  stage: RemoteStage;
  badge: RemoteBadge;
  /** The slide text drawn on the stage; null when none is drawn. */
  text: string | null;
  nextText: string | null;
  nextGroup: string;
  blackedOut: boolean;
}

const BLACK: EffectiveBackgroundView = Object.freeze({
  background: Object.freeze({ kind: "color", ref: "#000000", dim: 0, blur: 0, fit: "cover" }),
  mediaUrl: null,
  mediaKind: null,
  source: "lan",
});

/** The background of a state without an audience view: its colour or known preset, else black. */
export function fallbackBackground(
  bgKind: string | null,
  bgRef: string | null,
): EffectiveBackgroundView {
  if (bgKind === "color" && bgRef) {
    return { ...BLACK, background: { ...BLACK.background, ref: bgRef } };
  }
  if (bgKind === "preset" && bgRef && backgroundPresets.some((preset) => preset.id === bgRef)) {
    return {
      ...defaultEffectiveBackground,
      background: { ...defaultEffectiveBackground.background, ref: bgRef },
      source: "lan",
    };
  }
  return BLACK;
}

/** The audience view the stage draws: the state's own, or one made from its top-level fields. */
export function stageView(state: LanRemoteView): AudienceViewState {
  if (state.audience) return state.audience;
  return {
    blackout: state.blackout,
    slideCleared: state.slideCleared,
    text: state.liveText,
    background: fallbackBackground(state.bgKind, state.bgRef),
    textStyle: defaultEffectiveTextStyle,
    seq: 0,
    scene: null,
    overlays: [],
  };
}

/** Whether a background shows media: its kind is "media" and it has an address. */
export function showsMedia(background: EffectiveBackgroundView | null | undefined): boolean {
  return background?.background?.kind === "media" && !!background.mediaUrl;
}

export function remotePicture(state: LanRemoteView): RemotePicture {
  const view = stageView(state);
  const next = {
    nextText: state.nextText ? state.nextText : null,
    nextGroup: state.nextGroup ?? "",
  };
  if (view.blackout) {
    return { view, stage: "blackout", badge: "BLACKOUT", text: null, blackedOut: true, ...next };
  }
  if (view.scene && !view.slideCleared) {
    return { view, stage: "scene", badge: "LIVE", text: null, blackedOut: false, ...next };
  }
  const text = view.text ?? null;
  const placeholder = isPlaceholderText(text);
  if (view.slideCleared || (placeholder && !showsMedia(view.background))) {
    return { view, stage: "idle", badge: "READY", text: null, blackedOut: false, ...next };
  }
  return {
    view,
    stage: "text",
    badge: "LIVE",
    text: placeholder ? null : text,
    blackedOut: false,
    ...next,
  };
}
