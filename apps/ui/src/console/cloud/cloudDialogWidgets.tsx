// Pieces the cloud account dialog's views share: their classes and the confirmation box.
import type { ReactNode } from "react";

export const BOX = "flex flex-col gap-2 rounded-card border border-line bg-surface-2/60 p-3";
export const FIELD =
  "min-h-hit-min rounded-control border border-line bg-surface-2 px-3 text-body text-fg";
export const QUIET =
  "inline-flex min-h-hit-min items-center gap-1.5 rounded-control border border-line bg-surface-2 px-3 text-label text-fg-2 hover:bg-surface-3 disabled:opacity-45 [&_svg]:size-4";
export const PRIMARY =
  "inline-flex min-h-hit-min items-center justify-center gap-1.5 rounded-control bg-live px-4 text-label font-semibold text-live-on disabled:opacity-50 [&_svg]:size-4";

export function Confirm({
  tone,
  busy,
  action,
  onCancel,
  onConfirm,
  children,
}: {
  tone: "live" | "warn";
  busy: boolean;
  action: string;
  onCancel: () => void;
  onConfirm: () => void;
  children: ReactNode;
}) {
  return (
    <div
      role="alertdialog"
      aria-label={action}
      className={`flex flex-col gap-2 rounded-card border p-3 text-label ${tone === "warn" ? "border-warn bg-warn-bg text-warn-fg" : "border-live/50 bg-live-bg text-fg"}`}
    >
      <p>{children}</p>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={onCancel} className={QUIET}>
          Cancel
        </button>
        <button
          type="button"
          disabled={busy}
          onClick={onConfirm}
          className={tone === "warn" ? `${QUIET} border-warn text-warn-fg` : PRIMARY}
        >
          {action}
        </button>
      </div>
    </div>
  );
}
