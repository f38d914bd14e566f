// The song editor's lyrics field. A plain text area lays out and edits its whole text on every
// key, so after a long paste each key took longer to show the longer the song; this field draws
// only the lines in view, so a key costs the same at any length. It edits plain text with the
// keys a text area has (arrows, Home/End, page keys, select all, undo and redo), answers
// `value` like a text area (for scripts and tests), and leaves Escape, Tab and the dialog's own
// shortcuts to the dialog.
import { useEffect, useRef } from "react";
import { Compartment, EditorState } from "@codemirror/state";
import { EditorView, keymap, placeholder as placeholderText } from "@codemirror/view";
import { history, historyKeymap, insertNewline, standardKeymap } from "@codemirror/commands";
import { pageStyleNonce } from "../shared/styleNonce";

export interface LyricsFieldProps {
  id: string;
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  labelledBy: string;
  describedBy?: string;
  invalid?: boolean;
  className?: string;
}

// The text area's editing keys; Enter starts a plain new line (no indentation carried over).
const editingKeys = [
  ...standardKeymap.filter((binding) => binding.key !== "Enter"),
  { key: "Enter", run: insertNewline, shift: insertNewline },
  ...historyKeymap,
];

const look = EditorView.theme({
  "&": { height: "100%", backgroundColor: "transparent", color: "inherit" },
  "&.cm-focused": { outline: "none" },
  ".cm-scroller": { fontFamily: "inherit", lineHeight: "inherit", overflow: "auto" },
  ".cm-content": { padding: "0", caretColor: "currentColor" },
  ".cm-line": { padding: "0" },
  ".cm-placeholder": { whiteSpace: "pre-wrap", color: "var(--color-fg-3, #8a8a8a)" },
});

type FieldAttributes = Pick<
  LyricsFieldProps,
  "id" | "labelledBy" | "describedBy" | "invalid" | "placeholder"
>;

function attributesOf(props: FieldAttributes): Record<string, string> {
  const attributes: Record<string, string> = {
    id: props.id,
    role: "textbox",
    "aria-multiline": "true",
    "aria-required": "true",
    "aria-labelledby": props.labelledBy,
    "aria-placeholder": props.placeholder,
    spellcheck: "false",
  };
  if (props.describedBy) attributes["aria-describedby"] = props.describedBy;
  if (props.invalid) attributes["aria-invalid"] = "true";
  return attributes;
}

export function LyricsField(props: LyricsFieldProps) {
  const { value, onChange, placeholder, className } = props;
  const hostRef = useRef<HTMLDivElement>(null);
  const viewRef = useRef<EditorView | null>(null);
  const onChangeRef = useRef(onChange);
  const attributes = useRef(new Compartment());
  const shownPlaceholder = useRef(new Compartment());
  useEffect(() => {
    onChangeRef.current = onChange;
  });

  // The editor is made once; the text, the placeholder and the attributes follow the props.
  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    const view = new EditorView({
      parent: host,
      state: EditorState.create({
        doc: value,
        // The caret starts after the text: a new song's "[Verse 1]" line is there to be
        // continued.
        selection: { anchor: value.length },
        extensions: [
          history(),
          keymap.of(editingKeys),
          EditorView.lineWrapping,
          EditorView.cspNonce.of(pageStyleNonce()),
          look,
          attributes.current.of(EditorView.contentAttributes.of(attributesOf(props))),
          shownPlaceholder.current.of(placeholderText(placeholderElement(placeholder))),
          EditorView.updateListener.of((update) => {
            if (update.docChanged) onChangeRef.current(update.state.doc.toString());
          }),
        ],
      }),
    });
    // Like a text area: reading `value` gives the text, setting it replaces the text.
    Object.defineProperty(view.contentDOM, "value", {
      configurable: true,
      get: () => view.state.doc.toString(),
      set: (text: string) => replaceAll(view, String(text)),
    });
    viewRef.current = view;
    return () => {
      viewRef.current = null;
      view.destroy();
    };
    // Made once per mount; the effects below keep it in step with the props.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A text set from outside (auto-slice, an inserted search match, a slide edited in the
  // preview) replaces the editor's text; the text the editor itself reported is already there.
  useEffect(() => {
    const view = viewRef.current;
    if (view && view.state.doc.toString() !== value) replaceAll(view, value);
  }, [value]);

  const { id, labelledBy, describedBy, invalid } = props;
  useEffect(() => {
    viewRef.current?.dispatch({
      effects: attributes.current.reconfigure(
        EditorView.contentAttributes.of(
          attributesOf({ id, labelledBy, describedBy, invalid, placeholder }),
        ),
      ),
    });
  }, [id, labelledBy, describedBy, invalid, placeholder]);
  useEffect(() => {
    viewRef.current?.dispatch({
      effects: shownPlaceholder.current.reconfigure(
        placeholderText(placeholderElement(placeholder)),
      ),
    });
  }, [placeholder]);

  return <div ref={hostRef} className={className} />;
}

function replaceAll(view: EditorView, text: string) {
  view.dispatch({
    changes: { from: 0, to: view.state.doc.length, insert: text },
    selection: { anchor: text.length },
  });
}

// The placeholder keeps its line break.
function placeholderElement(text: string): HTMLElement {
  const element = document.createElement("span");
  element.textContent = text;
  return element;
}
