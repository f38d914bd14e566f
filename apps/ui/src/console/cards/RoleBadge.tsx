// A small upper-case chip in the colours of its role.
export type Role = "live" | "next" | "staged" | "announce" | "blackout";

const ROLE_CLASSES: Record<Role, string> = {
  live: "bg-live text-live-on",
  next: "bg-surface-3 text-fg-2 border border-line",
  staged: "bg-armed text-armed-on",
  announce: "bg-announce text-black",
  blackout: "bg-blackout text-blackout-fg border border-white",
};

export function RoleBadge({ role, children }: { role: Role; children?: string }) {
  return (
    <span
      className={`inline-flex items-center rounded-chip px-1.5 py-px text-micro font-semibold tracking-caps uppercase ${ROLE_CLASSES[role]}`}
    >
      {children ?? role.toUpperCase()}
    </span>
  );
}
