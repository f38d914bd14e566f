// The application toast: the store's notice, top right, for five seconds.
import { useShow } from "../store/useShow";

export function AppToast() {
  const toast = useShow((s) => s.appToast);
  if (!toast) return null;
  const error = toast.kind === "error";
  return (
    <div
      role={error ? "alert" : "status"}
      aria-live={error ? "assertive" : "polite"}
      className={`velto-toast-enter fixed top-3 right-3 z-[100] max-w-[24rem] rounded-control border px-4 py-2.5 text-label shadow-xl ${error ? "border-warn-fg bg-warn-bg text-warn-fg" : "border-live bg-surface-2 text-fg"}`}
    >
      {toast.message}
    </div>
  );
}
