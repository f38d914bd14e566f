// The section quick-select bar: one chip per section of the presented song, with
// its repeat count, the live section pressed, hidden sections faint.
import { Eye, EyeOff } from "lucide-react";
import type { SongSection } from "../store/showRules";
import { chipTooltip } from "./showViewRules";

export interface SectionChipsProps {
  sections: readonly SongSection[];
  liveFlatIndex: number | null;
  hidden: ReadonlySet<string>;
  onStage: (section: SongSection) => void;
  onTakeLive: (section: SongSection) => void;
  onToggleHidden: (key: string) => void;
}

export function SectionChips({
  sections,
  liveFlatIndex,
  hidden,
  onStage,
  onTakeLive,
  onToggleHidden,
}: SectionChipsProps) {
  return (
    <div
      role="toolbar"
      aria-label="Section quick select"
      className="flex shrink-0 gap-1.5 overflow-x-auto border-b border-line px-3 py-2"
    >
      {sections.map((section, i) => {
        const live = liveFlatIndex !== null && section.flatIndices.includes(liveFlatIndex);
        const isHidden = hidden.has(section.key);
        return (
          <span
            key={section.key}
            className={`flex shrink-0 items-center ${isHidden ? "opacity-45" : ""}`}
          >
            <button
              type="button"
              aria-pressed={live}
              aria-label={`${section.label}, section ${i + 1}`}
              data-tooltip={chipTooltip(section.label, i + 1)}
              onClick={(e) => {
                if (e.altKey) onToggleHidden(section.key);
                else if (e.shiftKey) onTakeLive(section);
                else onStage(section);
              }}
              onDoubleClick={() => onTakeLive(section)}
              onContextMenu={(e) => {
                e.preventDefault();
                onToggleHidden(section.key);
              }}
              className={`flex min-h-8 items-center gap-1.5 rounded-l-chip px-2.5 text-label whitespace-nowrap ${live ? "bg-live font-semibold text-live-on" : "border-l-[3px] bg-surface-2 text-fg hover:bg-surface-3"}`}
              style={live ? undefined : { borderLeftColor: section.color }}
            >
              {section.label}
              {section.count > 1 ? (
                <span className={`text-micro ${live ? "text-live-on" : "text-fg-3"}`}>
                  ×{section.count}
                </span>
              ) : null}
            </button>
            <button
              type="button"
              aria-label={`${isHidden ? "Show" : "Hide"} ${section.label} in slide views`}
              data-tooltip={`${isHidden ? "Show" : "Hide"} ${section.label} in slide views`}
              onClick={() => onToggleHidden(section.key)}
              className="flex min-h-8 items-center rounded-r-chip bg-surface-2 px-1.5 text-fg-3 hover:bg-surface-3 hover:text-fg"
            >
              {isHidden ? <EyeOff className="size-3.5" /> : <Eye className="size-3.5" />}
            </button>
          </span>
        );
      })}
    </div>
  );
}
