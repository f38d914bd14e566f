// A caption in the middle of a LAN page's stage ("No active slide", "BLACKOUT", "VELTO").
export function StageCaption({ text, variant }: { text: string; variant: "remote" | "audience" }) {
  return (
    <div className={`lan-stage-caption lan-stage-caption-${variant}`} data-caption={text}>
      {text}
    </div>
  );
}
