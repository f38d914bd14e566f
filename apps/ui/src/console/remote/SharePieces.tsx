// The parts the mobile remote and the shareable audience view share: the modal frame (a
// ModalSheet with a scrolling body and a footer), the QR card (or the starting and failure
// boxes in its place), the PIN row and the link row.
import { Check, CircleAlert, Copy, WifiOff } from "lucide-react";
import type { ReactNode } from "react";
import { ModalSheet } from "../../controls/ModalSheet";
import { useCopied } from "./useCopied";

export function ShareModal({
  label,
  icon,
  title,
  width,
  onClose,
  children,
  footer,
}: {
  label: string;
  icon: ReactNode;
  title: string;
  width: string;
  onClose: () => void;
  children: ReactNode;
  footer: ReactNode;
}) {
  return (
    <ModalSheet
      label={label}
      icon={icon}
      title={title}
      closeLabel="Close"
      onClose={onClose}
      onBackdropPress={onClose}
      backdropClassName="velto-backdrop-enter z-50 bg-black/70"
      className="max-h-[calc(100vh-2rem)] max-w-[calc(100vw-2rem)] rounded-sheet border border-line bg-surface-1 p-5 shadow-2xl"
      style={{ width }}
      headerClassName="mb-3"
    >
      {/* On a short screen the body scrolls; the title and the actions stay in view. */}
      <div className="min-h-0 flex-1 overflow-y-auto">{children}</div>
      <div className="mt-5 flex items-center justify-between gap-2">{footer}</div>
    </ModalSheet>
  );
}

export function QrArea({
  starting,
  startingText,
  error,
  picture,
  link,
}: {
  starting: boolean;
  startingText: string;
  error: string | null;
  picture: string | null;
  link: string;
}) {
  if (starting) {
    return (
      <div className="flex size-[220px] items-center justify-center rounded-card border border-line bg-surface-2 text-label text-fg-2">
        {startingText}
      </div>
    );
  }
  if (error !== null) {
    return (
      <div
        role="alert"
        className="flex min-h-24 w-[220px] items-center justify-center rounded-card border border-warn bg-warn-bg p-3 text-center text-label text-warn-fg"
      >
        {error}
      </div>
    );
  }
  if (picture === null) return null;
  return (
    <div className="rounded-card bg-white p-2">
      <img src={picture} alt={`QR code for ${link}`} width={204} height={204} />
    </div>
  );
}

export function PinRow({ pin }: { pin: string }) {
  return (
    <div className="flex items-center gap-3">
      <span className="text-label text-fg-2">Session PIN</span>
      <span
        data-testid="session-pin"
        className="font-mono text-title font-semibold tracking-[0.3em] text-live tabular-nums"
      >
        {pin}
      </span>
    </div>
  );
}

export function LinkRow({ link }: { link: string }) {
  const { outcome, copy } = useCopied();
  return (
    <div className="flex w-full items-center gap-2 rounded-control border border-line bg-surface-2 px-2 py-1">
      <code
        data-testid="share-link"
        className="min-w-0 flex-1 truncate font-mono text-micro text-fg-2"
      >
        {link}
      </code>
      <button
        type="button"
        onClick={() => copy(link)}
        className={`flex min-h-hit-min items-center gap-1 rounded-control px-2 text-label [&_svg]:size-4 ${outcome === "copied" ? "text-live" : outcome === "failed" ? "text-warn-fg" : "text-fg-2 hover:text-fg"}`}
      >
        {outcome === "copied" ? (
          <Check aria-hidden="true" />
        ) : outcome === "failed" ? (
          <CircleAlert aria-hidden="true" />
        ) : (
          <Copy aria-hidden="true" />
        )}
        {outcome === "copied" ? "Copied" : outcome === "failed" ? "Copy failed" : "Copy"}
      </button>
    </div>
  );
}

/** The footer's quiet button (Stop Remote, Stop Stream, New PIN). */
export function QuietButton({
  icon,
  children,
  onClick,
  disabled = false,
}: {
  icon?: ReactNode;
  children: ReactNode;
  onClick: () => void;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      className="flex min-h-hit-min items-center gap-1.5 rounded-control border border-line-strong bg-surface-2 px-3 text-label text-fg-2 hover:bg-surface-3 hover:text-fg disabled:opacity-50 [&_svg]:size-4"
    >
      {icon}
      {children}
    </button>
  );
}

export function DoneButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="min-h-hit-min rounded-control bg-live px-4 text-label font-semibold text-live-on hover:bg-live-hover"
    >
      Done
    </button>
  );
}

export const LOOPBACK_ONLY_TEXT =
  "No network address that phones can reach was found (loopback only): this link works on this computer only.";

/** Said in place of a hand-out to phones when the server listens on this computer only. */
export function LoopbackNotice() {
  return (
    <p
      role="status"
      className="flex w-full gap-2 rounded-card border border-warn bg-warn-bg p-3 text-label text-warn-fg [&_svg]:size-4 [&_svg]:shrink-0"
    >
      <WifiOff aria-hidden="true" />
      {LOOPBACK_ONLY_TEXT}
    </p>
  );
}
