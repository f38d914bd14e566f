// The console header: brand, File menu, mode switch, and on the right the cloud,
// remote and audience buttons, the live-now status and the run clock.
import { Clock, Cloud, MonitorUp, Smartphone } from "lucide-react";
import { useState } from "react";
import type { ReactNode } from "react";
import { CloudDialog } from "../cloud/CloudDialog";
import { WorkspaceMenu } from "../cloud/WorkspaceMenu";
import { MobileRemoteDialog } from "../remote/MobileRemoteDialog";
import { VeltoMark } from "../boot/VeltoMark";
import { useShow } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { LiveNowStatus } from "./LiveNowStatus";
import { ModeSwitch } from "./ModeSwitch";
import { FileMenuSlot } from "./slots";

function HeaderButton({
  icon,
  label,
  tooltip,
  active = false,
  opensDialog = false,
  disabled = false,
  ariaLabel,
  onClick,
}: {
  icon: ReactNode;
  label: string;
  tooltip: string;
  active?: boolean;
  /** A button that opens a dialog says so (and whether it is open) instead of a pressed state. */
  opensDialog?: boolean;
  disabled?: boolean;
  ariaLabel?: string;
  onClick?: () => void;
}) {
  return (
    <button
      type="button"
      data-tooltip={tooltip}
      aria-label={ariaLabel}
      aria-pressed={onClick && !opensDialog ? active : undefined}
      aria-haspopup={opensDialog ? "dialog" : undefined}
      aria-expanded={opensDialog ? active : undefined}
      disabled={disabled}
      onClick={onClick}
      className={`flex min-h-hit-min items-center gap-1.5 rounded-control border px-2.5 text-label disabled:opacity-45 [&_svg]:size-4 ${active ? "border-live bg-live/15 text-live-fg" : "border-line bg-surface-2 text-fg-2 hover:border-live/40 hover:bg-surface-3"}`}
    >
      {icon}
      <span className="hidden lg:inline">{label}</span>
    </button>
  );
}

export function ConsoleHeader({
  editAvailable,
  onToggleTour,
}: {
  editAvailable: boolean;
  onToggleTour: () => void;
}) {
  const show = useShow((s) => ({ audienceOpen: s.audienceOpen, toggle: s.toggleAudienceOutput }));
  const report = useReportFailure();
  const [remoteOpen, setRemoteOpen] = useState(false);
  const [cloudOpen, setCloudOpen] = useState(false);
  const audienceTip = show.audienceOpen ? "Close audience output" : "Open audience output";
  return (
    <header className="flex h-toolbar shrink-0 items-center gap-2 border-b border-line bg-surface-1 px-3">
      <div className="flex items-center gap-2 pr-2">
        <VeltoMark size={32} />
        <span className="hidden text-title font-semibold tracking-tight sm:inline">Velto</span>
      </div>
      <FileMenuSlot onToggleTour={onToggleTour} />
      <ModeSwitch editAvailable={editAvailable} />
      <div className="ml-auto flex items-center gap-2">
        <div data-tour="cloud-sync" className="flex items-center gap-2">
          <WorkspaceMenu onOpenDialog={() => setCloudOpen(true)} />
          <HeaderButton
            icon={<Cloud />}
            label="Sync"
            tooltip="Cloud account & sync"
            active={cloudOpen}
            opensDialog
            onClick={() => setCloudOpen(true)}
          />
        </div>
        <div data-tour="remote-audience" className="flex items-center gap-2">
          <HeaderButton
            icon={<Smartphone />}
            label="Remote"
            tooltip="Mobile remote (QR code)"
            active={remoteOpen}
            opensDialog
            onClick={() => setRemoteOpen(true)}
          />
          <HeaderButton
            icon={<MonitorUp />}
            label="Audience"
            tooltip={`${audienceTip} (Ctrl+Shift+O)`}
            ariaLabel={`${audienceTip} (Ctrl+Shift+O)`}
            active={show.audienceOpen}
            onClick={() => void show.toggle().catch(report)}
          />
        </div>
        <LiveNowStatus />
        <span
          aria-label="Run clock"
          data-tooltip="Run clock (coming soon)"
          className="hidden items-center gap-1.5 px-1 font-mono text-timer text-fg-3 md:flex"
        >
          <Clock aria-hidden="true" className="size-4" />
          00:00:00
        </span>
      </div>
      {remoteOpen ? <MobileRemoteDialog onClose={() => setRemoteOpen(false)} /> : null}
      {/* Hidden, not unmounted, when closed: its fields stay between openings. */}
      <CloudDialog open={cloudOpen} onClose={() => setCloudOpen(false)} />
    </header>
  );
}
