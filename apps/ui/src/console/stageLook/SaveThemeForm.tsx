// The inline "Theme name" field that saves the draft as a new stage theme: the name
// rule's message beside it, "Could not save theme" when the back end refused it.
import { useEffect, useRef, useState } from "react";
import type { ReactNode } from "react";
import { validateThemeName } from "./draftRules";
import { useStageLookDraft } from "./StageLookDraftProvider";
import { useStageThemes } from "./StageThemesProvider";

export interface SaveThemeFormProps {
  placeholder: string;
  onSaved: (name: string) => void;
  onCancel: () => void;
  /** Draws the confirm and cancel buttons; `saving` while the theme is created. */
  buttons: (saving: boolean) => ReactNode;
  className?: string;
}

export function SaveThemeForm({
  placeholder,
  onSaved,
  onCancel,
  buttons,
  className,
}: SaveThemeFormProps) {
  const { createTheme } = useStageThemes();
  const { draftBackground, draftTextStyle } = useStageLookDraft();
  const [name, setName] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);

  const save = async () => {
    const checkedName = validateThemeName(name);
    if (!checkedName.ok) {
      setMessage(checkedName.message);
      return;
    }
    setSaving(true);
    const created = await createTheme({
      name: checkedName.name,
      background: draftBackground,
      textStyle: draftTextStyle,
    });
    setSaving(false);
    if (created) onSaved(created.name);
    else setMessage("Could not save theme");
  };

  return (
    <form
      className={["flex items-center gap-1.5", className].filter(Boolean).join(" ")}
      onSubmit={(e) => {
        e.preventDefault();
        if (!saving) void save();
      }}
    >
      <input
        ref={field}
        value={name}
        placeholder={placeholder}
        aria-label="Theme name"
        onChange={(e) => {
          setName(e.target.value);
          setMessage(null);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            onCancel();
          }
        }}
        className="min-h-8 w-[12rem] min-w-0 rounded-control border border-line-strong bg-surface-2 px-2 text-label text-fg outline-none focus:border-live"
      />
      {buttons(saving)}
      {message ? (
        <span role="alert" className="text-micro text-warn-fg">
          {message}
        </span>
      ) : null}
    </form>
  );
}
