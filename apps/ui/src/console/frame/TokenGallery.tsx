// The console token gallery ("/tokens"): role tags, slide states, type scale, hit
// targets, group chips and the palette, for checking the design tokens by eye.
import { RoleBadge } from "../cards/RoleBadge";
import { SlideThumbnailCard } from "../cards/SlideThumbnailCard";
import { chipTextClass } from "../cards/GroupSection";

const TYPE_SCALE: Array<[string, string]> = [
  ["micro", "text-micro tracking-caps"],
  ["label", "text-label"],
  ["body", "text-body"],
  ["title", "text-title"],
  ["display", "text-display"],
  ["timer", "text-timer font-mono"],
];
const SWATCHES: Array<[string, string]> = [
  ["surface-0", "bg-surface-0"],
  ["surface-1", "bg-surface-1"],
  ["surface-2", "bg-surface-2"],
  ["surface-3", "bg-surface-3"],
  ["live", "bg-live"],
  ["next", "bg-surface-3"],
  ["armed", "bg-armed"],
  ["warn", "bg-warn"],
  ["announce", "bg-announce"],
  ["group-chorus", "bg-group-chorus"],
  ["group-verse", "bg-group-verse"],
  ["group-blank", "bg-group-blank"],
];

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className="mb-8">
      <h2 className="mb-3 text-label font-semibold text-fg-2">{title}</h2>
      {children}
    </section>
  );
}

export function TokenGallery() {
  return (
    <div className="min-h-dvh overflow-y-auto bg-surface-0 p-6 text-fg">
      <div className="mb-6 flex items-center gap-4">
        <h1 className="text-display font-semibold">Console token gallery</h1>
        <a href="/" className="text-label text-live-fg underline">
          Back to Console
        </a>
      </div>
      <Section title="Role tags">
        <div className="flex gap-2">
          <RoleBadge role="live">LIVE</RoleBadge>
          <RoleBadge role="next">NEXT</RoleBadge>
          <RoleBadge role="staged">STAGED</RoleBadge>
          <RoleBadge role="announce">ANNOUNCE</RoleBadge>
          <RoleBadge role="blackout">BLACKOUT</RoleBadge>
        </div>
      </Section>
      <Section title="Slide thumb states">
        <div className="flex gap-3">
          <SlideThumbnailCard text="Live slide" state="live" groupColor="bg-group-chorus" />
          <SlideThumbnailCard text="Next slide" state="next" groupColor="bg-group-chorus" />
          <SlideThumbnailCard text="Staged" state="staged" groupColor="bg-group-verse" />
        </div>
      </Section>
      <Section title="Type scale">
        {TYPE_SCALE.map(([name, classes]) => (
          <div key={name} className="flex items-baseline gap-4 py-1">
            <span className="w-20 text-micro text-fg-3">{name}</span>
            <span className={classes}>The goodness of God</span>
          </div>
        ))}
      </Section>
      <Section title="Hit targets">
        <div className="flex items-end gap-4">
          <figure>
            <button
              type="button"
              className="min-h-hit-min rounded-control bg-surface-3 px-3 text-label"
            >
              hit-min
            </button>
            <figcaption className="mt-1 text-micro text-fg-3">40px floor</figcaption>
          </figure>
          <figure>
            <button
              type="button"
              className="min-h-hit rounded-control bg-surface-3 px-3 text-label"
            >
              hit
            </button>
            <figcaption className="mt-1 text-micro text-fg-3">44px</figcaption>
          </figure>
          <figure>
            <button
              type="button"
              className="min-h-hit min-w-[200px] rounded-control bg-live px-3 text-label font-semibold text-live-on"
            >
              NEXT
            </button>
            <figcaption className="mt-1 text-micro text-fg-3">64px / 200px min</figcaption>
          </figure>
        </div>
      </Section>
      <Section title="Group chip contrast">
        <div className="flex gap-2">
          <span
            className={`rounded-chip px-2 py-0.5 text-micro bg-group-blank ${chipTextClass("bg-group-blank")}`}
          >
            BLANK
          </span>
          <span
            className={`rounded-chip px-2 py-0.5 text-micro bg-group-chorus ${chipTextClass("bg-group-chorus")}`}
          >
            CHORUS
          </span>
        </div>
      </Section>
      <Section title="Palette swatches">
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 md:grid-cols-4">
          {SWATCHES.map(([name, classes]) => (
            <div key={name} className="rounded-card border border-line p-2">
              <div className={`h-12 rounded-control ${classes}`} />
              <p className="mt-1.5 text-micro text-fg-2">{name}</p>
              <p className="text-micro text-fg-3">{`var(--color-${name === "next" ? "surface-3" : name})`}</p>
            </div>
          ))}
        </div>
      </Section>
    </div>
  );
}
