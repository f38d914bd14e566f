import { useContext } from "react";
import { BootContext } from "./BootProvider";
import type { BootContextValue } from "./BootProvider";

/** The boot store; throws outside BootProvider. */
export function useBoot(): BootContextValue {
  const value = useContext(BootContext);
  if (!value) throw new Error("useBoot must be used within BootProvider");
  return value;
}
