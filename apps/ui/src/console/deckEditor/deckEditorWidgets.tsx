// Pieces the deck editor's views share: a titled block, an image select and toggle classes.
import type { ReactNode } from "react";

export function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-2">
      <span className="text-micro font-semibold tracking-caps text-fg-2">{title}</span>
      {children}
    </div>
  );
}

export function ImageSelect({
  label,
  empty,
  value,
  options,
  onChange,
}: {
  label: string;
  empty: string;
  value: string | null;
  options: Array<{ url: string; label: string }>;
  onChange: (url: string | null) => void;
}) {
  return (
    <select
      aria-label={label}
      value={value ?? ""}
      onChange={(e) => onChange(e.target.value === "" ? null : e.target.value)}
      className="min-h-hit-min rounded-control border border-line bg-surface-1 px-2 text-label"
    >
      <option value="">{empty}</option>
      {value && !options.some((o) => o.url === value) ? (
        <option value={value}>Current image</option>
      ) : null}
      {options.map((o) => (
        <option key={o.url} value={o.url}>
          {o.label}
        </option>
      ))}
    </select>
  );
}

const TOGGLE =
  "inline-flex min-h-8 min-w-8 items-center justify-center rounded-control border px-1.5 text-label [&_svg]:size-4";
export const toggleClass = (on: boolean) =>
  `${TOGGLE} ${on ? "border-live bg-live/15 text-fg" : "border-line text-fg-2 hover:bg-surface-3"}`;
