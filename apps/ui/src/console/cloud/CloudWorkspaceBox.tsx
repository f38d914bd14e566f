// The cloud account dialog's workspace box: the workspace selector, the new-workspace form,
// and, for a shared workspace, its members and the invite form.
import type { FormEvent } from "react";
import { Plus, UserPlus, Users } from "lucide-react";
import { BOX, FIELD, QUIET } from "./cloudDialogWidgets";
import { workspaceArg } from "./cloudRules";
import type { CloudDialogPanel } from "./useCloudDialog";

const ROLES = [
  ["operator", "Operator"],
  ["viewer", "Viewer"],
] as const;

export function CloudWorkspaceBox({ panel }: { panel: CloudDialogPanel }) {
  const { choice, workspaces, creating, newName, busy, edit } = panel;
  const create = (e: FormEvent) => {
    e.preventDefault();
    void panel.createWorkspace();
  };
  return (
    <div className={BOX}>
      <div className="flex items-center justify-between gap-2">
        <span className="flex items-center gap-2 text-label font-semibold [&_svg]:size-4">
          <Users aria-hidden="true" />
          Workspace
        </span>
        <button type="button" onClick={panel.toggleCreating} className={QUIET}>
          <Plus aria-hidden="true" />
          New Workspace
        </button>
      </div>
      <select
        aria-label="Select workspace"
        value={choice}
        onChange={(e) => void panel.choose(e.target.value)}
        className={FIELD}
      >
        <option value="">Personal</option>
        {workspaces.map((w) => (
          <option key={w.id} value={w.id}>
            {w.name}
          </option>
        ))}
      </select>
      {creating ? (
        <form onSubmit={create} className="flex gap-2">
          <input
            aria-label="Workspace name"
            placeholder="Church / team workspace name"
            value={newName}
            onChange={(e) => edit({ newName: e.target.value })}
            className={`${FIELD} min-w-0 flex-1`}
          />
          <button type="submit" disabled={busy || newName.trim() === ""} className={QUIET}>
            Create
          </button>
        </form>
      ) : null}
      {workspaceArg(choice) !== null ? <TeamMembers panel={panel} /> : null}
    </div>
  );
}

function TeamMembers({ panel }: { panel: CloudDialogPanel }) {
  const { members, inviteEmail, inviteRole, busy, edit } = panel;
  const invite = (e: FormEvent) => {
    e.preventDefault();
    void panel.invite();
  };
  return (
    <>
      <span className="text-label text-fg-2">Team Members ({members.length})</span>
      <ul className="flex flex-col gap-1">
        {members.map((m) => (
          <li key={m.userId} className="flex items-center gap-2 text-label">
            <span className="min-w-0 flex-1 truncate">
              {m.fullName || m.email}
              {m.fullName ? <span className="text-fg-3"> {m.email}</span> : null}
            </span>
            <span className="rounded-chip bg-surface-3 px-1.5 text-micro uppercase">{m.role}</span>
            {m.role !== "owner" ? (
              <button
                type="button"
                disabled={busy}
                onClick={() => void panel.removeMember(m)}
                className="text-label text-warn-fg hover:underline disabled:opacity-45"
              >
                Remove
              </button>
            ) : null}
          </li>
        ))}
      </ul>
      <form onSubmit={invite} className="flex gap-2">
        <input
          type="email"
          required
          aria-label="Invite email"
          placeholder="Invite teammate by email…"
          value={inviteEmail}
          onChange={(e) => edit({ inviteEmail: e.target.value })}
          className={`${FIELD} min-w-0 flex-1`}
        />
        <select
          aria-label="Invite role"
          value={inviteRole}
          onChange={(e) => edit({ inviteRole: e.target.value })}
          className={FIELD}
        >
          {ROLES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <button type="submit" disabled={busy} className={QUIET}>
          <UserPlus aria-hidden="true" />
          Invite
        </button>
      </form>
    </>
  );
}
