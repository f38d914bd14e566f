// The three ways the show view lays out the presented song's slides: a grid of
// thumbnails, a table, and plain text. A click stages, a double-click takes live.
import { Pencil, Play } from "lucide-react";
import type {
  EffectiveBackgroundView,
  PresentationSlideView,
  SlideGroupView,
  SlideTextStylePayload,
} from "../../api/types";
import { GroupSection } from "../cards/GroupSection";
import { RoleBadge } from "../cards/RoleBadge";
import { IconButton } from "../../controls/IconButton";
import type { SlideState } from "../store/showRules";
import { isGenericSectionName } from "../store/showRules";
import { slideSummary } from "./showViewRules";
import { drawableBulletsInText } from "../../render/bulletGlyph";

export interface SlideActions {
  stateOf: (flatIndex: number) => SlideState;
  stage: (flatIndex: number) => void;
  takeLive: (flatIndex: number) => void;
  beginEdit: (flatIndex: number) => void;
  saveEdit: (flatIndex: number, text: string) => void;
  cancelEdit: () => void;
  focus: (flatIndex: number) => void;
}

export interface GroupRun {
  group: SlideGroupView;
  position: number;
  slides: PresentationSlideView[];
}

/** The groups with their slides (counted through the groups), hidden sections left out. */
export function visibleGroups(
  groups: readonly SlideGroupView[],
  flatSlides: readonly PresentationSlideView[],
  hidden: ReadonlySet<string>,
): GroupRun[] {
  const out: GroupRun[] = [];
  let flat = 0;
  groups.forEach((group, position) => {
    const count = group.slideTexts.length;
    const slides = group.slideTexts.map(
      (text, i) =>
        flatSlides[flat + i] ?? {
          flatIndex: flat + i,
          text,
          groupName: group.name,
          groupColor: group.color,
          lyricGroupIndex: position,
          lyricSlideIndex: i,
          background: null,
          scene: null,
        },
    );
    flat += count;
    if (count > 0 && !hidden.has(group.name)) out.push({ group, position, slides });
  });
  return out;
}

function Anchor({ sectionKey }: { sectionKey: string | undefined }) {
  return sectionKey ? <div data-section-anchor={sectionKey} className="h-0" /> : null;
}

export interface BodyProps {
  runs: readonly GroupRun[];
  anchors: ReadonlyMap<number, string>;
  actions: SlideActions;
  focused: number | null;
  editing: number | null;
}

export interface GridBodyProps extends BodyProps {
  minCardRem: number;
  mediaSong: boolean;
  background: EffectiveBackgroundView;
  mediaKind: string | undefined;
  textStyle: SlideTextStylePayload | null;
}

export function SlideGrid({
  runs,
  anchors,
  actions,
  focused,
  editing,
  minCardRem,
  mediaSong,
  background,
  mediaKind,
  textStyle,
}: GridBodyProps) {
  return (
    <>
      {runs.map(({ group, position, slides }) => (
        <div
          key={position}
          style={{ contentVisibility: "auto", containIntrinsicSize: "auto 20rem" }}
        >
          <Anchor sectionKey={anchors.get(slides[0]?.flatIndex ?? -1)} />
          <GroupSection
            name={group.name}
            color={group.color || "bg-group-verse"}
            layout="fluid"
            minCardRem={minCardRem}
            hideHeader={mediaSong || isGenericSectionName(group.name)}
            background={background}
            textStyle={textStyle}
            mediaKind={mediaKind}
            audioMark={mediaSong}
            editingIndex={editing}
            focusedIndex={focused}
            slides={slides.map((slide) => ({
              text: mediaSong ? "" : slide.text,
              state: actions.stateOf(slide.flatIndex),
              flatIndex: slide.flatIndex,
              background: slide.background,
              scene: slide.scene,
            }))}
            onClick={actions.stage}
            onTakeLive={actions.takeLive}
            onBeginEdit={actions.beginEdit}
            onSaveEdit={actions.saveEdit}
            onCancelEdit={actions.cancelEdit}
            onFocus={actions.focus}
          />
        </div>
      ))}
    </>
  );
}

function RowActions({
  flatIndex,
  live,
  actions,
}: {
  flatIndex: number;
  live: boolean;
  actions: SlideActions;
}) {
  return (
    <span className="flex justify-end gap-1 opacity-0 group-focus-within/row:opacity-100 group-hover/row:opacity-100">
      {live ? null : (
        <IconButton
          label="Go live with this slide"
          icon={<Play fill="currentColor" />}
          className="min-h-7 min-w-7 [&_svg]:size-3.5"
          onClick={(e) => {
            e.stopPropagation();
            actions.takeLive(flatIndex);
          }}
        />
      )}
      <IconButton
        label="Edit slide text"
        icon={<Pencil />}
        className="min-h-7 min-w-7 [&_svg]:size-3.5"
        onClick={(e) => {
          e.stopPropagation();
          actions.beginEdit(flatIndex);
        }}
      />
    </span>
  );
}

function StateBadge({ state }: { state: SlideState }) {
  if (state === "live") return <RoleBadge role="live" />;
  if (state === "next") return <RoleBadge role="next" />;
  return null;
}

export function SlideTable({ runs, anchors, actions, focused, editing }: BodyProps) {
  return (
    <table className="w-full min-w-[28rem] border-collapse text-label">
      <thead className="text-left text-micro tracking-caps text-fg-3">
        <tr>
          <th className="w-10 px-2 py-1.5 font-medium">#</th>
          <th className="w-32 px-2 py-1.5 font-medium">Group</th>
          <th className="px-2 py-1.5 font-medium">Slide</th>
          <th className="w-20 px-2 py-1.5 font-medium">Status</th>
          <th className="w-20 px-2 py-1.5">
            <span className="sr-only">Edit</span>
          </th>
        </tr>
      </thead>
      <tbody>
        {runs.flatMap(({ group, slides }) =>
          slides.map((slide) => {
            const state = actions.stateOf(slide.flatIndex);
            const anchor = anchors.get(slide.flatIndex);
            return (
              <tr
                key={slide.flatIndex}
                data-slide-flat-index={slide.flatIndex}
                aria-current={focused === slide.flatIndex && editing === null ? true : undefined}
                onClick={() => actions.stage(slide.flatIndex)}
                onDoubleClick={() => actions.takeLive(slide.flatIndex)}
                className={`group/row cursor-pointer border-t border-line ${state === "live" ? "bg-live/12" : focused === slide.flatIndex ? "bg-surface-3" : "hover:bg-surface-2"} ${state === "played" ? "opacity-60" : ""}`}
              >
                <td className="px-2 py-1.5 text-fg-3 tabular-nums">
                  {anchor ? <div data-section-anchor={anchor} className="h-0" /> : null}
                  {slide.flatIndex + 1}
                </td>
                <td className="px-2 py-1.5">
                  <span
                    className="inline-block max-w-full truncate rounded-chip px-1.5 text-micro font-medium text-black"
                    style={{ backgroundColor: group.color || "var(--color-group-verse)" }}
                  >
                    {group.name}
                  </span>
                </td>
                <td className="max-w-0 truncate px-2 py-1.5 text-fg">
                  <button
                    type="button"
                    disabled={editing === slide.flatIndex}
                    onFocus={() => actions.focus(slide.flatIndex)}
                    className="w-full truncate text-left outline-none focus-visible:underline"
                  >
                    {slideSummary(drawableBulletsInText(slide.text))}
                  </button>
                </td>
                <td className="px-2 py-1.5">
                  <StateBadge state={state} />
                </td>
                <td className="px-2 py-1">
                  <RowActions
                    flatIndex={slide.flatIndex}
                    live={state === "live"}
                    actions={actions}
                  />
                </td>
              </tr>
            );
          }),
        )}
      </tbody>
    </table>
  );
}

export function SlideTextList({ runs, anchors, actions, focused, editing }: BodyProps) {
  return (
    <div className="flex flex-col gap-4">
      {runs.map(({ group, position, slides }) => (
        <section key={position}>
          <Anchor sectionKey={anchors.get(slides[0]?.flatIndex ?? -1)} />
          <span
            className="mb-2 inline-block rounded-chip px-2 py-0.5 text-micro font-medium tracking-wider text-black"
            style={{ backgroundColor: group.color || "var(--color-group-verse)" }}
          >
            {group.name}
          </span>
          <div className="flex flex-col gap-1.5">
            {slides.map((slide) => {
              const state = actions.stateOf(slide.flatIndex);
              return (
                <div
                  key={slide.flatIndex}
                  data-slide-flat-index={slide.flatIndex}
                  onClick={() => actions.stage(slide.flatIndex)}
                  onDoubleClick={() => actions.takeLive(slide.flatIndex)}
                  className={`group/row relative cursor-pointer rounded-control border px-3 py-2 ${state === "live" ? "border-live bg-live/10" : focused === slide.flatIndex ? "border-line-strong bg-surface-3" : "border-line bg-surface-1 hover:bg-surface-2"} ${state === "played" ? "opacity-60" : ""}`}
                >
                  <button
                    type="button"
                    disabled={editing === slide.flatIndex}
                    aria-current={
                      focused === slide.flatIndex && editing === null ? true : undefined
                    }
                    onFocus={() => actions.focus(slide.flatIndex)}
                    className="block w-full text-left text-body whitespace-pre-line text-fg outline-none"
                  >
                    {drawableBulletsInText(slide.text)}
                  </button>
                  {state === "live" || state === "next" ? (
                    <div className="mt-1.5">
                      <StateBadge state={state} />
                    </div>
                  ) : null}
                  <div className="absolute top-1 right-1">
                    <RowActions
                      flatIndex={slide.flatIndex}
                      live={state === "live"}
                      actions={actions}
                    />
                  </div>
                </div>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}
