import "../styles/index.css";
import "../styles/audience.css";
import { AudienceView } from "../audience/AudiencePage";
import { installAudiencePageBehaviour } from "../audience/pageBehaviour";
import { useAudienceFeed } from "../audience/useAudienceFeed";
import { liveMediaOf, useVideoPreload } from "../audience/useVideoPreload";
import { isInsideShell } from "../api/client";
import { keepPainted } from "../render/keepPainted";
import { mountRoot } from "./mountRoot";

function AudiencePage() {
  const { state, videoMuted } = useAudienceFeed();
  useVideoPreload(liveMediaOf(state));
  return <AudienceView state={state} videoMuted={videoMuted} />;
}

if (!document.getElementById("root")) throw new Error("root element missing");
installAudiencePageBehaviour();
if (isInsideShell()) keepPainted();
mountRoot(<AudiencePage />);
