// The console mode (Show, Edit, Themes, Bible) for the whole console.
import { createContext, useCallback, useContext, useMemo, useState } from "react";
import type { ReactNode } from "react";

/** The console's modes; the switch's order and labels are the frame's (`frame/frameRules.ts`). */
export type ConsoleMode = "show" | "edit" | "themes" | "bible";

export interface ConsoleModeValue {
  activeMode: ConsoleMode;
  setActiveMode: (mode: ConsoleMode) => void;
  /** Bible to Show, any other mode to Bible. */
  toggleBibleMode: () => void;
}

const ConsoleModeContext = createContext<ConsoleModeValue | null>(null);

export function ConsoleModeProvider({ children }: { children?: ReactNode }) {
  const [activeMode, setActiveMode] = useState<ConsoleMode>("show");
  const toggleBibleMode = useCallback(
    () => setActiveMode((mode) => (mode === "bible" ? "show" : "bible")),
    [],
  );
  const value = useMemo(
    () => ({ activeMode, setActiveMode, toggleBibleMode }),
    [activeMode, toggleBibleMode],
  );
  return <ConsoleModeContext value={value}>{children}</ConsoleModeContext>;
}

export function useConsoleMode(): ConsoleModeValue {
  const value = useContext(ConsoleModeContext);
  if (!value) throw new Error("useConsoleMode must be used within ConsoleModeProvider");
  return value;
}

/** The mode for views that only adapt to it; none outside the provider. */
export function useOptionalConsoleMode(): ConsoleModeValue | null {
  return useContext(ConsoleModeContext);
}
