// Screen overlays (logos and text boxes) above the slide.
import type { StageOverlayView } from "../api/types";
import { resolveMediaUrl } from "../api/mediaUrl";
import {
  overlayBoxStyle,
  overlayContentKind,
  overlayTextStyles,
  visibleOverlays,
} from "./overlayStyle";

export interface OverlayLayerProps {
  overlays?: readonly StageOverlayView[] | null;
}

export function OverlayLayer({ overlays }: OverlayLayerProps) {
  const shown = visibleOverlays(overlays);
  if (shown.length === 0) return null;
  return (
    <div
      className="velto-overlay-layer"
      style={{
        position: "absolute",
        inset: 0,
        zIndex: 15,
        overflow: "hidden",
        pointerEvents: "none",
        userSelect: "none",
      }}
    >
      {shown.map((overlay, index) => (
        <OverlayBox key={overlay.id ?? index} overlay={overlay} />
      ))}
    </div>
  );
}

function OverlayBox({ overlay }: { overlay: StageOverlayView }) {
  const box = overlayBoxStyle(overlay);
  const kind = overlayContentKind(overlay);
  if (kind === "image") {
    return (
      <div className="velto-overlay" data-overlay-kind="image" style={box}>
        <img
          src={resolveMediaUrl(overlay.mediaUrl as string)}
          alt=""
          style={{ width: "100%", height: "100%", objectFit: "contain" }}
        />
      </div>
    );
  }
  if (kind === "text") {
    const styles = overlayTextStyles(overlay);
    return (
      <div className="velto-overlay" data-overlay-kind="text" style={{ ...box, ...styles.box }}>
        <p style={styles.text}>{overlay.text}</p>
      </div>
    );
  }
  return <div className="velto-overlay" data-overlay-kind="empty" style={box} />;
}
