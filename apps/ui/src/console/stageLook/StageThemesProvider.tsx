// The list of saved stage themes, for the console's theme pickers and the stage-look
// editor: read once when the provider starts, then kept in step by its own create,
// rename and delete results. Failures are logged under fixed texts.
import { createContext, useCallback, useContext, useEffect, useMemo, useState } from "react";
import type { ReactNode } from "react";
import { errorMessage, isInsideShell, orWhenUnexpected } from "../../api/client";
import {
  stageThemeCreate,
  stageThemeDelete,
  stageThemeRename,
  stageThemesList,
} from "../../api/commands";
import type { SlideTextStylePayload, SongBackgroundPayload, StageThemeView } from "../../api/types";

export interface NewTheme {
  name: string;
  background: SongBackgroundPayload;
  textStyle: SlideTextStylePayload;
}

export interface StageThemesValue {
  themes: readonly StageThemeView[];
  refreshThemes: () => Promise<void>;
  /** The created theme (appended), or none when the back end refused it. */
  createTheme: (theme: NewTheme) => Promise<StageThemeView | null>;
  /** The renamed theme (in the old one's place), or none. */
  renameTheme: (id: string, name: string) => Promise<StageThemeView | null>;
  /** Whether the theme was deleted (and left the list). */
  deleteTheme: (id: string) => Promise<boolean>;
}

const StageThemesContext = createContext<StageThemesValue | null>(null);

/** The saved themes; a failure is logged and gives none. Outside the application: none. */
async function readThemes(): Promise<StageThemeView[]> {
  if (!isInsideShell()) return [];
  try {
    return await orWhenUnexpected(stageThemesList(), []);
  } catch (error) {
    console.error("stage themes list failed", errorMessage(error));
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

  const createTheme = useCallback(async (theme: NewTheme) => {
    if (!isInsideShell()) return null;
    try {
      const created = await stageThemeCreate(theme);
      setThemes((list) => [...list, created]);
      return created;
    } catch (error) {
      console.error("stage theme create failed", errorMessage(error));
      return null;
    }
  }, []);

  const renameTheme = useCallback(async (id: string, name: string) => {
    if (!isInsideShell()) return null;
    try {
      const renamed = await stageThemeRename({ id, name });
      setThemes((list) => list.map((t) => (t.id === id ? renamed : t)));
      return renamed;
    } catch (error) {
      console.error("stage theme rename failed", errorMessage(error));
      return null;
    }
  }, []);

  const deleteTheme = useCallback(async (id: string) => {
    if (!isInsideShell()) return false;
    try {
      await stageThemeDelete({ id });
      setThemes((list) => list.filter((t) => t.id !== id));
      return true;
    } catch (error) {
      console.error("stage theme delete failed", errorMessage(error));
      return false;
    }
  }, []);

  const value = useMemo(
    () => ({ themes, refreshThemes, createTheme, renameTheme, deleteTheme }),
    [themes, refreshThemes, createTheme, renameTheme, deleteTheme],
  );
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
