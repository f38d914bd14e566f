import { useCallback } from "react";
import { errorMessage, isCancelError } from "../api/client";
import { useShowStore } from "./store/useShow";

/**
 * What a view does with a failed operation: shows the back end's own text in the
 * application toast (a dismissed file dialog shows nothing).
 */
export function useReportFailure(): (error: unknown) => void {
  const store = useShowStore();
  return useCallback(
    (error: unknown) => {
      if (isCancelError(error)) return;
      store.showToast({ kind: "error", message: errorMessage(error) });
    },
    [store],
  );
}
