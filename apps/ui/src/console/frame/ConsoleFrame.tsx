// The console frame. For now the bare skeleton: the header with the brand and the
// open program, and an empty body the console's views will fill.
import { useEffect } from "react";
import { VeltoMark } from "../boot/VeltoMark";
import { useShow, useShowStore } from "../store/useShow";

export function ConsoleFrame() {
  const store = useShowStore();
  const program = useShow((show) => show.program);
  useEffect(() => {
    let cancelled = false;
    void store.start().then(() => {
      if (!cancelled && store.getState().program)
        document.documentElement.dataset.consoleReadyAt = String(Date.now());
    });
    return () => {
      cancelled = true;
    };
  }, [store]);
  return (
    <div className="flex h-full min-h-0 flex-1 flex-col bg-surface-0 text-fg">
      <header className="flex h-toolbar shrink-0 items-center gap-3 border-b border-line bg-surface-1 px-3">
        <VeltoMark size={32} />
        <span className="text-title font-semibold tracking-tight">Velto</span>
        <span className="ml-4 truncate text-label text-fg-2" data-program-id={program?.programId}>
          {program ? program.title : ""}
        </span>
      </header>
      <main className="min-h-0 flex-1" />
    </div>
  );
}
