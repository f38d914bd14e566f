// The File menu of the console header: add a song, a program or a theme, save,
// export or import the program, replay the walkthrough tour. Alt+F opens it.
import {
  Compass,
  Download,
  File as FileIcon,
  ListPlus,
  LoaderCircle,
  Music,
  Palette,
  Save,
  Upload,
} from "lucide-react";
import { Fragment, useCallback, useEffect, useRef, useState } from "react";
import type { KeyboardEvent as ReactKeyboardEvent, ReactNode } from "react";
import { tooltipAttributes } from "../../controls/tooltipRules";
import { useConsoleMode } from "../shared/ConsoleModeProvider";
import { isFileMenuKey } from "../keys/globalKeys";
import { ProgramDialog } from "../setlist/ProgramDialog";
import { SongEditor } from "../songEditor/SongEditor";
import type { SongEditorValues } from "../songEditor/SongEditor";
import { useShow, useShowStore } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import type { FileMenuEntry } from "./fileMenuRules";
import { fileMenuEntries, menuFocusAfter, newSongSave } from "./fileMenuRules";

const TRIGGER_ID = "console-file-menu-trigger";

const ICONS: Record<string, ReactNode> = {
  "new-song": <Music className="text-live" />,
  "new-program": <ListPlus className="text-live" />,
  "new-theme": <Palette className="text-live" />,
  save: <Save />,
  export: <Upload />,
  import: <Download />,
  tour: <Compass />,
};

export function FileMenu({ onToggleTour }: { onToggleTour?: () => void }) {
  const store = useShowStore();
  const report = useReportFailure();
  const { setActiveMode } = useConsoleMode();
  const busy = useShow((s) => s.programPackageBusy);
  const entries = fileMenuEntries(undefined, onToggleTour !== undefined);
  const [menuOpen, setOpen] = useState(false);
  // While a program file action runs the menu is not shown.
  const open = menuOpen && !busy;
  const [focused, setFocused] = useState(0);
  const [dialog, setDialog] = useState<"song" | "program" | null>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  const openMenu = useCallback(() => {
    if (busy) return;
    setFocused(0);
    setOpen(true);
  }, [busy]);

  const closeMenu = useCallback(() => {
    setOpen(false);
    trigger.current?.focus();
  }, []);

  const focusEntry = (at: number) =>
    menu.current?.querySelectorAll<HTMLElement>("[role=menuitem]")[at]?.focus();

  // The first entry takes the keyboard focus once the menu is drawn.
  useEffect(() => {
    if (!open) return;
    const frame = requestAnimationFrame(() => {
      menu.current?.querySelector<HTMLElement>("[role=menuitem]")?.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [open]);

  // Alt+F opens the menu from anywhere but a text field (it never closes it).
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!isFileMenuKey(event)) return;
      event.preventDefault();
      openMenu();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [openMenu]);

  // A press outside the menu and its trigger closes it.
  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (menu.current?.contains(target) || trigger.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  const activate = (entry: FileMenuEntry) => {
    closeMenu();
    switch (entry.kind) {
      case "add":
        if (entry.id === "new-song") setDialog("song");
        else if (entry.id === "new-program") setDialog("program");
        else setActiveMode("themes");
        break;
      case "action":
        store.runMainMenuAction(entry.id).catch(report);
        break;
      case "tour":
        onToggleTour?.();
        break;
    }
  };

  // The menu's own keys stay in the menu: an arrow, Escape or Space used here must not also
  // step, clear or black out the live output through the console's global keys.
  const onMenuKey = (event: ReactKeyboardEvent) => {
    const moved = menuFocusAfter(event.key, focused, entries.length);
    if (moved !== null) {
      setFocused(moved);
      focusEntry(moved);
    } else if (event.key === "Escape") closeMenu();
    else if (event.key === "Enter" || event.key === " ") {
      const entry = entries[focused];
      if (entry) activate(entry);
    } else return;
    event.preventDefault();
    event.stopPropagation();
  };

  const item = (entry: FileMenuEntry) => {
    const at = entries.indexOf(entry);
    const shortcut = entry.kind === "action" ? entry.shortcut : undefined;
    return (
      <button
        key={entry.id}
        type="button"
        role="menuitem"
        tabIndex={at === focused ? 0 : -1}
        data-menu-entry={entry.id}
        onFocus={() => setFocused(at)}
        onMouseEnter={(e) => e.currentTarget.focus()}
        onClick={() => activate(entry)}
        {...(shortcut ? tooltipAttributes(entry.label, shortcut) : {})}
        className="flex min-h-hit-min w-full items-center gap-2.5 rounded-control px-2.5 text-left text-label text-fg-2 outline-none hover:bg-surface-3 hover:text-fg focus-visible:bg-surface-3 focus-visible:text-fg [&_svg]:size-4 [&_svg]:shrink-0"
      >
        {ICONS[entry.id]}
        <span className="flex-1">{entry.label}</span>
        {shortcut ? <span className="text-micro text-fg-3 tabular-nums">{shortcut}</span> : null}
      </button>
    );
  };
  const separator = (key: string) => (
    <div key={key} role="separator" className="my-1 h-px bg-line" />
  );

  const adds = entries.filter((e) => e.kind === "add");
  const actions = entries.filter((e) => e.kind === "action");
  const tour = entries.filter((e) => e.kind === "tour");

  return (
    <div className="relative flex items-center">
      <button
        ref={trigger}
        type="button"
        id={TRIGGER_ID}
        aria-haspopup="menu"
        aria-expanded={open}
        aria-busy={busy || undefined}
        data-open={open || undefined}
        disabled={busy}
        {...tooltipAttributes("File menu", "Alt+F")}
        onClick={() => (open ? closeMenu() : openMenu())}
        className="flex min-h-hit-min items-center gap-1.5 rounded-control border-b-2 border-transparent px-3 text-label text-fg-2 hover:bg-surface-2 hover:text-fg disabled:opacity-60 data-[open]:border-live data-[open]:bg-surface-2 data-[open]:text-fg [&_svg]:size-4"
      >
        {busy ? (
          <LoaderCircle aria-hidden="true" className="animate-spin" />
        ) : (
          <FileIcon aria-hidden="true" />
        )}
        File
      </button>
      {busy ? (
        <span role="status" aria-live="polite" className="sr-only">
          Working on program file
        </span>
      ) : null}
      {open ? (
        <div
          ref={menu}
          role="menu"
          aria-labelledby={TRIGGER_ID}
          onKeyDown={onMenuKey}
          className="velto-popover-enter absolute top-full left-0 z-50 mt-1 min-w-[17rem] rounded-card border border-line bg-surface-2 p-1.5 shadow-xl"
        >
          <div className="px-2.5 pt-1 pb-1.5 text-micro font-semibold tracking-caps text-fg-3 uppercase">
            Add
          </div>
          {adds.map(item)}
          {separator("sep-add")}
          {actions.slice(0, 1).map(item)}
          {separator("sep-save")}
          {actions.slice(1).map(item)}
          {tour.length > 0 ? (
            <Fragment>
              {separator("sep-tour")}
              {tour.map(item)}
            </Fragment>
          ) : null}
        </div>
      ) : null}
      {dialog === "song" ? <NewSongDialog onClose={() => setDialog(null)} /> : null}
      {dialog === "program" ? (
        <ProgramDialog
          mode="create"
          onSubmit={(title) => store.createProgram(title)}
          onClose={() => setDialog(null)}
        />
      ) : null}
    </div>
  );
}

/** The song editor of "New Song": the new song is added to the program once created. */
function NewSongDialog({ onClose }: { onClose: () => void }) {
  const store = useShowStore();
  const [save] = useState(() =>
    newSongSave<SongEditorValues>({
      create: (v) => store.createSong(v.title, v.artist, v.lyrics, v.linesPerSlide),
      update: (id, v) => store.updateSong(id, v.title, v.artist, v.lyrics, v.linesPerSlide),
      add: (id) => store.addSongToPlaylist(id),
    }),
  );
  return <SongEditor mode="create" onClose={onClose} onSave={save} />;
}
