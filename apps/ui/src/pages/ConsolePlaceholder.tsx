// Stand-in for the operator console until its views land: shows whether the page
// runs inside the application.
import { isInsideShell } from "../api/client";

export function ConsolePlaceholder() {
  const inside = isInsideShell();
  return (
    <main className="flex min-h-screen items-center justify-center bg-surface-0 text-fg">
      <p className="text-label tracking-caps text-fg-3">
        {inside ? "Velto console" : "Velto needs the desktop application"}
      </p>
    </main>
  );
}
