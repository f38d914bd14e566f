// The cloud account dialog's body while signed out: sign in or create an account.
import type { FormEvent } from "react";
import { FIELD, PRIMARY } from "./cloudDialogWidgets";
import type { CloudDialogPanel } from "./useCloudDialog";

const MODES = [
  ["signin", "Sign In"],
  ["signup", "Create Account"],
] as const;

export function CloudSignInForm({ panel }: { panel: CloudDialogPanel }) {
  const { mode, email, password, busy, edit } = panel;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    void panel.submitAuth();
  };
  return (
    <form onSubmit={submit} className="flex flex-col gap-3">
      <div className="flex gap-2">
        {MODES.map(([value, label]) => (
          <button
            key={value}
            type="button"
            aria-pressed={mode === value}
            onClick={() => edit({ mode: value })}
            className={`flex-1 rounded-control border px-3 py-2 text-label ${mode === value ? "border-live bg-live/15 text-live-fg" : "border-line bg-surface-2 text-fg-2"}`}
          >
            {label}
          </button>
        ))}
      </div>
      <input
        type="email"
        required
        aria-label="Email address"
        placeholder="Email address"
        autoComplete="email"
        value={email}
        onChange={(e) => edit({ email: e.target.value })}
        className={FIELD}
      />
      <input
        type="password"
        required
        minLength={6}
        aria-label="Password"
        placeholder="Password"
        autoComplete={mode === "signin" ? "current-password" : "new-password"}
        value={password}
        onChange={(e) => edit({ password: e.target.value })}
        className={FIELD}
      />
      <button type="submit" disabled={busy} className={PRIMARY}>
        {busy ? "Please wait…" : mode === "signin" ? "Sign In" : "Create Account"}
      </button>
    </form>
  );
}
