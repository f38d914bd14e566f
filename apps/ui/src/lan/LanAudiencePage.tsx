// The LAN audience page: any browser on the network as one more audience output. It draws
// the audience view of the feed with the audience window's own renderer and sends nothing;
// once its link's key is no longer admitted it keeps its last picture and says so.
import { useEffect, useMemo } from "react";
import { AudienceView } from "../audience/AudiencePage";
import { withPinnedMedia } from "./lanLinks";
import { StageCaption } from "./StageCaption";
import { toggleDocumentFullscreen } from "./fullscreen";
import { useAutoHide } from "./useAutoHide";
import { useLanFeed } from "./useLanFeed";
import type { LanRemoteView } from "./lanFeed";

// A state without an audience view (the channel's first value) leaves the picture as it is.
const hasAudience = (state: LanRemoteView) => state.audience !== null;

export function LanAudiencePage({ pin }: { pin: string }) {
  const feed = useLanFeed("/audience-ws", pin, hasAudience);
  const audience = feed.state?.audience ?? null;
  const view = useMemo(() => (audience ? withPinnedMedia(audience, pin) : null), [audience, pin]);

  useEffect(() => {
    const onDoubleClick = () => toggleDocumentFullscreen();
    window.addEventListener("dblclick", onDoubleClick);
    return () => window.removeEventListener("dblclick", onDoubleClick);
  }, []);

  return (
    <>
      {view ? (
        <AudienceView
          state={view}
          videoMuted={false}
          idle={<StageCaption text="Velto" variant="audience" />}
        />
      ) : (
        <div className="min-h-screen w-full bg-black" data-waiting="1" />
      )}
      {feed.status === "changed" ? (
        <p className="lan-link-changed" role="status">
          Link changed — open the new link
        </p>
      ) : null}
      <FullscreenButton />
    </>
  );
}

function FullscreenButton() {
  const shown = useAutoHide();
  return (
    <button
      type="button"
      className={`lan-fullscreen${shown ? "" : " lan-fullscreen-hidden"}`}
      onClick={() => toggleDocumentFullscreen()}
      onDoubleClick={(event) => event.stopPropagation()}
    >
      Fullscreen
    </button>
  );
}
