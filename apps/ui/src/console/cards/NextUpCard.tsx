// The NEXT UP card: what the next step will show.
import { ArrowRight } from "lucide-react";
import { drawableBulletsInText } from "../../render/bulletGlyph";
import { isPlaceholderText } from "../../render/textStyle";
import { RoleBadge } from "./RoleBadge";

/** The text the card shows, or null when there is nothing next. */
export function nextUpText(text: string | null | undefined, group: string | null | undefined) {
  if (text === null || text === undefined) return null;
  if (isPlaceholderText(text)) return group?.trim() ? group : "Media slide";
  return drawableBulletsInText(text);
}

export interface NextUpCardProps {
  text: string | null | undefined;
  group?: string | null;
  compact?: boolean;
}

export function NextUpCard({ text, group, compact = false }: NextUpCardProps) {
  const shown = nextUpText(text, group);
  const groupName = group?.trim() ? group : null;
  return (
    <section
      aria-label="Next up"
      className={`rounded-card border border-dashed border-line-strong bg-surface-2 ${compact ? "p-2.5" : "p-3"} ${shown === null ? "opacity-60" : ""}`}
    >
      <div className="flex items-center gap-2">
        <ArrowRight aria-hidden="true" className="size-3.5 text-fg-3" />
        <span className="text-micro font-semibold tracking-caps text-fg-3">NEXT UP</span>
        <span className="ml-auto flex min-w-0 items-center gap-1.5">
          {groupName ? (
            <span
              className="max-w-[8rem] truncate rounded-chip bg-surface-3 px-1.5 text-micro text-fg-2"
              data-tooltip={groupName}
            >
              {groupName}
            </span>
          ) : null}
          {shown !== null ? <RoleBadge role="next" /> : null}
        </span>
      </div>
      <div className="mt-2 border-l-2 border-line-strong pl-2.5">
        {shown === null ? (
          <p className="text-body text-fg-3 italic">End of list or no next slide</p>
        ) : (
          <p
            className="text-body font-medium whitespace-pre-line text-fg"
            style={{
              display: "-webkit-box",
              WebkitBoxOrient: "vertical",
              WebkitLineClamp: compact ? 4 : 5,
              overflow: "hidden",
            }}
          >
            {shown}
          </p>
        )}
      </div>
    </section>
  );
}
