import "../styles/index.css";
import { mountRoot } from "./mountRoot";

function StageLookPlaceholder() {
  return (
    <main className="flex min-h-screen items-center justify-center bg-surface-0 text-fg">
      <p className="text-label tracking-caps text-fg-3">Stage look</p>
    </main>
  );
}

mountRoot(<StageLookPlaceholder />);
