// The "BLACKOUT" caption of the operator's previews. Never drawn on the audience output.
export function BlackoutCaption() {
  return (
    <div
      className="velto-blackout-caption w-full text-center text-title tracking-caps text-white"
      style={{ paddingLeft: "3rem", paddingRight: "3rem" }}
    >
      BLACKOUT
    </div>
  );
}
