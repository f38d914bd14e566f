// The screen overlays panel: the console's editor for the logos and text banners
// laid over every audience picture. A modal dialog with the list, a preview to drag
// overlays into place, and an inspector of the selected one.
import { Eye, EyeOff, Image as ImageIcon, Layers, Text, Trash2 } from "lucide-react";
import { IconButton } from "../../controls/IconButton";
import { ModalSheet } from "../../controls/ModalSheet";
import { OverlayInspector } from "./OverlayInspector";
import { OverlayStage } from "./OverlayStage";
import { POSITION_PRESETS } from "./overlayRules";
import { useOverlaysPanel } from "./useOverlaysPanel";

export function ScreenOverlaysPanel({ onClose }: { onClose: () => void }) {
  const panel = useOverlaysPanel();
  const { overlays, selectedId } = panel;
  const selected = overlays.find((o) => o.id === selectedId) ?? null;
  const anyEnabled = overlays.some((o) => o.enabled);
  return (
    <ModalSheet
      label="Screen Overlays"
      icon={<Layers aria-hidden="true" className="text-live" />}
      title="Screen Overlays"
      closeLabel="Close overlays"
      onClose={onClose}
      onBackdropPress={onClose}
      backdropClassName="velto-backdrop-enter z-[100] bg-black/75"
      className="max-h-[92vh] w-[min(95vw,1360px)] rounded-card border border-line-strong bg-surface-1 shadow-2xl"
      headerClassName="border-b border-line px-4 py-3"
      actions={
        anyEnabled ? (
          <button
            type="button"
            onClick={panel.hideAll}
            className="min-h-hit-min rounded-control border border-line-strong bg-surface-2 px-3 text-label hover:bg-surface-3"
          >
            Hide All
          </button>
        ) : null
      }
    >
      <div className="grid min-h-0 flex-1 grid-cols-1 gap-4 overflow-y-auto p-4 md:grid-cols-[220px_1fr_310px]">
        <div className="flex flex-col gap-3">
          <div className="grid grid-cols-2 gap-2">
            <button
              type="button"
              onClick={panel.addText}
              className="flex min-h-hit-min items-center justify-center gap-1.5 rounded-control border border-line-strong bg-surface-2 text-label hover:bg-surface-3 [&_svg]:size-4"
            >
              <Text aria-hidden="true" />+ Text
            </button>
            <button
              type="button"
              onClick={panel.addLogo}
              className="flex min-h-hit-min items-center justify-center gap-1.5 rounded-control border border-line-strong bg-surface-2 text-label hover:bg-surface-3 [&_svg]:size-4"
            >
              <ImageIcon aria-hidden="true" />+ Logo
            </button>
          </div>
          {overlays.length === 0 ? (
            <p className="text-label text-fg-3">
              No overlays yet. Add a logo or text overlay above.
            </p>
          ) : (
            <ul aria-label="Overlays" className="flex flex-col gap-1.5">
              {overlays.map((o) => (
                <li
                  key={o.id}
                  className={`flex items-center gap-1 rounded-control border px-1 ${o.id === selectedId ? "border-live bg-surface-3" : "border-line bg-surface-2"}`}
                >
                  <button
                    type="button"
                    onClick={() => panel.select(o.id)}
                    className="min-h-hit-min min-w-0 flex-1 truncate px-2 text-left text-label"
                  >
                    {o.name}
                  </button>
                  <IconButton
                    label={o.enabled ? `Hide ${o.name}` : `Show ${o.name}`}
                    icon={o.enabled ? <Eye className="text-live" /> : <EyeOff />}
                    onClick={() => panel.toggle(o.id)}
                  />
                  <IconButton
                    label={`Delete ${o.name}`}
                    icon={<Trash2 />}
                    onClick={() => panel.remove(o.id)}
                  />
                </li>
              ))}
            </ul>
          )}
        </div>
        <div className="flex min-w-0 flex-col gap-2">
          <p className="text-label text-fg-2">Main Screen Preview (Drag overlays to position)</p>
          <OverlayStage panel={panel} />
          {selected ? (
            <div className="flex flex-wrap gap-1.5">
              {POSITION_PRESETS.map((preset) => (
                <button
                  key={preset}
                  type="button"
                  onClick={() => panel.place(selected.id, preset)}
                  className="min-h-8 rounded-control border border-line-strong bg-surface-2 px-2.5 text-label hover:bg-surface-3"
                >
                  {preset}
                </button>
              ))}
            </div>
          ) : null}
        </div>
        <OverlayInspector panel={panel} overlay={selected} />
      </div>
    </ModalSheet>
  );
}
