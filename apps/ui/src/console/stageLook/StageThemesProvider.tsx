// The list of saved stage themes for the console's theme pickers. The stage-look
// editor adds its own operations (create, rename, delete) on top of this list.
import { createContext, useCallback, useContext, useEffect, useMemo, useState } from "react";
import type { ReactNode } from "react";
import { isInsideShell } from "../../api/client";
import { stageThemesList } from "../../api/commands";
import type { StageThemeView } from "../../api/types";
import { readOr, stageThemes } from "../store/checks";

export interface StageThemesValue {
  themes: readonly StageThemeView[];
  refreshThemes: () => Promise<void>;
}

const StageThemesContext = createContext<StageThemesValue | null>(null);

/** The saved themes; a failure is logged and gives none. Outside the application: none. */
async function readThemes(): Promise<StageThemeView[]> {
  if (!isInsideShell()) return [];
  try {
    return readOr(await stageThemesList(), stageThemes) ?? [];
  } catch (error) {
    console.error("stage themes list failed", error);
    return [];
  }
}

export function StageThemesProvider({ children }: { children?: ReactNode }) {
  const [themes, setThemes] = useState<readonly StageThemeView[]>([]);
  const refreshThemes = useCallback(async () => {
    setThemes(await readThemes());
  }, []);
  useEffect(() => {
    let current = true;
    void readThemes().then((list) => {
      if (current) setThemes(list);
    });
    return () => {
      current = false;
    };
  }, []);
  const value = useMemo(() => ({ themes, refreshThemes }), [themes, refreshThemes]);
  return <StageThemesContext value={value}>{children}</StageThemesContext>;
}

export function useStageThemes(): StageThemesValue {
  const value = useContext(StageThemesContext);
  if (!value) throw new Error("useStageThemes requires StageThemesProvider");
  return value;
}

/** The theme list, or none outside the provider. */
export function useOptionalStageThemes(): StageThemesValue | null {
  return useContext(StageThemesContext);
}
