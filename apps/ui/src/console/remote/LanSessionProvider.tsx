// The console's one LAN session (lanSession.ts), shared by the mobile remote and the
// shareable audience view.
import { createContext, useContext, useState, useSyncExternalStore } from "react";
import type { ReactNode } from "react";
import { lanStart, lanStop } from "../../api/commands";
import type { LanSession, LanSessionView } from "./lanSession";
import { createLanSession } from "./lanSession";

const LanSessionContext = createContext<LanSession | null>(null);

export function LanSessionProvider({ children }: { children: ReactNode }) {
  const [session] = useState(() => createLanSession({ start: lanStart, stop: lanStop }));
  return <LanSessionContext.Provider value={session}>{children}</LanSessionContext.Provider>;
}

export function useLanSession(): LanSession & LanSessionView {
  const session = useContext(LanSessionContext);
  if (!session) throw new Error("useLanSession outside LanSessionProvider");
  const view = useSyncExternalStore(session.subscribe, session.view, session.view);
  return { ...session, ...view };
}
