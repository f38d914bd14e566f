// "Active Program": the current program, the list of saved programs to open, and
// new, rename, duplicate and delete.
import { useRef, useState } from "react";
import { Check, ChevronDown, Copy, Pencil, Plus, Trash2 } from "lucide-react";
import { useShow } from "../store/useShow";
import { useReportFailure } from "../useReportFailure";
import { ProgramDialog } from "./ProgramDialog";
import {
  deleteQuestion,
  filterPrograms,
  itemCount,
  PROGRAM_SEARCH_FROM,
  updatedText,
} from "./setlistRules";
import { useDismiss } from "./useDismiss";

type Dialog = { mode: "create" } | { mode: "rename"; programId: string; oldTitle: string } | null;

export function ProgramSwitcher() {
  const show = useShow();
  const report = useReportFailure();
  const { program, programs, programSaveFlash } = show;
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [dialog, setDialog] = useState<Dialog>(null);
  const boxRef = useRef<HTMLDivElement>(null);
  useDismiss(open, boxRef, () => setOpen(false));
  const title = program?.title ?? "Program";
  const shown =
    programs.length >= PROGRAM_SEARCH_FROM ? filterPrograms(programs, search) : programs;

  const action = (run: () => Promise<void>) => {
    setOpen(false);
    run().catch(report);
  };

  return (
    <div ref={boxRef} data-tour="program-switcher" className="relative border-b border-line p-3">
      <div className="mb-1.5 flex items-center justify-between">
        <span className="text-micro tracking-caps text-fg-3">Active Program</span>
        <span aria-live="polite" className="text-micro text-live-fg">
          {programSaveFlash ? "Saved" : ""}
        </span>
      </div>
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        data-tooltip={title}
        data-program-id={program?.programId}
        onClick={() => setOpen(!open)}
        className="flex min-h-hit-min w-full items-center gap-2 rounded-control border border-line bg-surface-2 px-3 text-left hover:bg-surface-3"
      >
        <span className="min-w-0 flex-1 truncate text-body font-semibold">{title}</span>
        <ChevronDown
          className={`size-4 shrink-0 text-fg-3 transition-transform ${open ? "rotate-180" : ""}`}
        />
      </button>
      {open ? (
        <div
          role="dialog"
          aria-label="Programs"
          className="velto-popover-enter absolute inset-x-3 top-full z-50 mt-1 rounded-card border border-line bg-surface-2 p-1.5 shadow-xl"
        >
          {programs.length >= PROGRAM_SEARCH_FROM ? (
            <input
              value={search}
              onChange={(e) => setSearch(e.target.value)}
              placeholder="Search programs..."
              aria-label="Search programs..."
              className="mb-1.5 w-full rounded-control border border-line bg-surface-1 px-2.5 py-1.5 text-label outline-none focus:border-live"
            />
          ) : null}
          <ul role="listbox" aria-label="Saved programs" className="max-h-[14rem] overflow-y-auto">
            {shown.map((item) => {
              const current = item.programId === program?.programId;
              return (
                <li
                  key={item.programId}
                  role="option"
                  aria-selected={current}
                  tabIndex={0}
                  onClick={() => action(() => show.openProgram(item.programId))}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") action(() => show.openProgram(item.programId));
                  }}
                  className={`flex cursor-pointer items-center gap-2 rounded-control px-2.5 py-2 hover:bg-surface-3 ${current ? "bg-surface-3" : ""}`}
                >
                  <span className="min-w-0 flex-1">
                    <span className="block truncate text-label font-medium">{item.title}</span>
                    <span className="block text-micro text-fg-3">
                      {itemCount(item.entryCount)} · {updatedText(item.updatedAt)}
                    </span>
                  </span>
                  {current ? <Check className="size-4 text-live" /> : null}
                </li>
              );
            })}
          </ul>
          <div className="mt-1.5 border-t border-line pt-1.5">
            <MenuAction
              icon={<Plus />}
              label="New program"
              onClick={() => (setOpen(false), setDialog({ mode: "create" }))}
            />
            <MenuAction
              icon={<Pencil />}
              label={`Rename "${program?.title ?? ""}"`}
              disabled={!program}
              onClick={() => {
                setOpen(false);
                if (program)
                  setDialog({
                    mode: "rename",
                    programId: program.programId,
                    oldTitle: program.title,
                  });
              }}
            />
            <MenuAction
              icon={<Copy />}
              label="Duplicate program"
              disabled={!program}
              onClick={() => program && action(() => show.duplicateProgram(program.programId))}
            />
            <MenuAction
              icon={<Trash2 />}
              label="Delete program"
              disabled={!program}
              onClick={() => {
                setOpen(false);
                if (program && window.confirm(deleteQuestion(program.title)))
                  show.deleteProgram(program.programId).catch(report);
              }}
            />
          </div>
        </div>
      ) : null}
      {dialog ? (
        <ProgramDialog
          mode={dialog.mode}
          oldTitle={dialog.mode === "rename" ? dialog.oldTitle : undefined}
          onSubmit={(name) =>
            dialog.mode === "create"
              ? show.createProgram(name)
              : show.renameProgram(dialog.programId, name)
          }
          onClose={() => setDialog(null)}
        />
      ) : null}
    </div>
  );
}

function MenuAction({
  icon,
  label,
  disabled,
  onClick,
}: {
  icon: React.ReactNode;
  label: string;
  disabled?: boolean;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      disabled={disabled}
      onClick={onClick}
      className="flex min-h-hit-min w-full items-center gap-2 rounded-control px-2.5 text-left text-label hover:bg-surface-3 disabled:opacity-40 [&_svg]:size-4 [&_svg]:text-fg-3"
    >
      {icon}
      <span className="truncate">{label}</span>
    </button>
  );
}
