// The program file actions of the File menu (save, export, import) and the words
// the operator sees when one of them fails.
import { errorMessage } from "../../api/client";

export type ProgramMenuId = "save" | "export" | "import";

export interface ProgramMenuItem {
  id: ProgramMenuId;
  label: string;
  shortcut: string;
}

export const programMenuItems: readonly ProgramMenuItem[] = Object.freeze([
  { id: "save", label: "Save program", shortcut: "Ctrl+S" },
  { id: "export", label: "Export program…", shortcut: "Ctrl+Shift+E" },
  { id: "import", label: "Import program…", shortcut: "Ctrl+O" },
]);

/** The text of a failure: an error's message, the text itself, else a fixed fallback. */
function failureText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error || (typeof error === "object" && error !== null && "message" in error))
    return errorMessage(error);
  return "Program file operation failed";
}

/** What a failed program file action shows, or null for a dismissed file dialog. */
export function programFileErrorMessage(error: unknown): string | null {
  const message = failureText(error);
  if (message.includes("cancelled")) return null;
  if (message.includes("invalid archive") || message.includes("corrupt"))
    return "This program file is invalid or corrupt.";
  if (message.includes("unsupported format version"))
    return "This program file uses an unsupported format version.";
  if (message.includes("checksum") || message.includes("missing media"))
    return "This program file is missing media or failed validation.";
  if (message.includes("unexpected archive entry") || message.includes("path"))
    return "This program file contains unsafe or unexpected entries.";
  return message;
}
