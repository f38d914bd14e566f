import { useCallback, useEffect, useRef, useState } from "react";
import { CONFIRMATION_MS } from "./draftRules";

/** The latest confirmation, for 2600 ms; a newer one replaces it and starts the time again. */
export function useConfirmation(): [string | null, (message: string) => void] {
  const [message, setMessage] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const confirm = useCallback((text: string) => {
    clearTimeout(timer.current);
    setMessage(text);
    timer.current = setTimeout(() => setMessage(null), CONFIRMATION_MS);
  }, []);
  return [message, confirm];
}
