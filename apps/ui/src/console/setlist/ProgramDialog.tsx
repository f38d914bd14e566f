// The program name dialog, for a new program or a new name.
import { useEffect, useRef, useState } from "react";
import { X } from "lucide-react";
import { errorMessage } from "../../api/client";
import { IconButton } from "../../controls/IconButton";
import { DEFAULT_PROGRAM_NAME, PROGRAM_NAME_REQUIRED } from "./setlistRules";

export interface ProgramDialogProps {
  mode: "create" | "rename";
  oldTitle?: string;
  onSubmit: (name: string) => Promise<void>;
  onClose: () => void;
}

export function ProgramDialog({ mode, oldTitle = "", onSubmit, onClose }: ProgramDialogProps) {
  const [name, setName] = useState(mode === "create" ? DEFAULT_PROGRAM_NAME : oldTitle);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const submit = async () => {
    const trimmed = name.trim();
    if (trimmed === "") {
      setError(PROGRAM_NAME_REQUIRED);
      return;
    }
    if (mode === "rename" && trimmed === oldTitle) {
      onClose();
      return;
    }
    setSaving(true);
    try {
      await onSubmit(trimmed);
      onClose();
    } catch (failure) {
      // The back end's own words (for example "a program with this name already exists").
      setError(errorMessage(failure));
      setSaving(false);
    }
  };

  return (
    <div
      className="velto-backdrop-enter fixed inset-0 z-[100] flex items-center justify-center bg-black/60"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onClose();
        }
      }}
    >
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby="program-dialog-title"
        className="velto-modal-enter w-[24rem] max-w-[calc(100vw-2rem)] rounded-sheet border border-line bg-surface-1 p-5 shadow-2xl"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <div className="mb-4 flex items-center justify-between">
          <h2 id="program-dialog-title" className="text-title font-semibold">
            {mode === "create" ? "New Program" : "Rename Program"}
          </h2>
          <IconButton label="Close" icon={<X />} onClick={onClose} data-layer-close="" />
        </div>
        <label className="block text-label text-fg-2" htmlFor="program-name">
          Program Name
        </label>
        <input
          id="program-name"
          ref={field}
          value={name}
          placeholder="e.g. Sunday Service — Dec 13"
          onChange={(e) => {
            setName(e.target.value);
            setError(null);
          }}
          onKeyDown={(e) => {
            // Enter submits even while the button is disabled, so a blank name is told so.
            if (e.key === "Enter") {
              e.preventDefault();
              if (!saving) void submit();
            }
          }}
          className="mt-1.5 w-full rounded-control border border-line-strong bg-surface-2 px-3 py-2 text-body text-fg outline-none focus:border-live"
        />
        {error ? (
          <p role="alert" className="mt-2 text-label text-warn-fg">
            {error}
          </p>
        ) : null}
        <div className="mt-5 flex justify-end gap-2">
          <button
            type="button"
            disabled={saving}
            onClick={onClose}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-4 text-label hover:bg-surface-3 disabled:opacity-50"
          >
            Cancel
          </button>
          <button
            type="submit"
            disabled={saving || name.trim() === ""}
            className="min-h-hit-min rounded-control bg-live px-4 text-label font-semibold text-live-on hover:bg-live-hover disabled:opacity-50"
          >
            {saving ? "Saving..." : mode === "create" ? "Create Program" : "Save Name"}
          </button>
        </div>
      </form>
    </div>
  );
}
