import "../styles/index.css";
import "../styles/audience.css";
import { AudienceView } from "../audience/AudiencePage";
import { replayFor } from "../audience/audienceState";
import { reportToConsole } from "../audience/playbackReport";
import { installAudiencePageBehaviour } from "../audience/pageBehaviour";
import { useAudienceFeed } from "../audience/useAudienceFeed";
import { liveMediaOf, useVideoPreload } from "../audience/useVideoPreload";
import { WARM_UP_AFTER_MS, warmMediaPlayer } from "../audience/warmMediaPlayer";
import { isInsideShell } from "../api/client";
import { shellMediaPlayable } from "../bridge/shellBridge";
import { keepPainted } from "../render/keepPainted";
import { mountRoot } from "./mountRoot";

function AudiencePage() {
  const { state, videoMuted, takenAt } = useAudienceFeed();
  useVideoPreload(liveMediaOf(state));
  return (
    <AudienceView
      state={state}
      videoMuted={videoMuted}
      playback={isInsideShell() ? reportToConsole : undefined}
      replay={replayFor(takenAt, state)}
    />
  );
}

if (!document.getElementById("root")) throw new Error("root element missing");
installAudiencePageBehaviour();
if (isInsideShell()) keepPainted();
if (shellMediaPlayable()) window.setTimeout(() => warmMediaPlayer(), WARM_UP_AFTER_MS);
mountRoot(<AudiencePage />);
