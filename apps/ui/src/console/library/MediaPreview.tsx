// The library's media preview: the item whole, a video or audio playing at once.
import { Music, X } from "lucide-react";
import type { MediaItemView } from "../../api/types";
import { resolveMediaUrl } from "../../api/mediaUrl";
import { IconButton } from "../../controls/IconButton";

export function MediaPreview({ item, onClose }: { item: MediaItemView; onClose: () => void }) {
  const url = resolveMediaUrl(item.url) ?? undefined;
  return (
    <div
      className="fixed inset-0 z-40 flex items-center justify-center bg-black/80"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="Media preview"
        className="relative flex w-full max-w-[48rem] flex-col items-center gap-3 rounded-card bg-surface-1 p-3"
      >
        <IconButton
          label="Close preview"
          icon={<X />}
          onClick={onClose}
          className="absolute top-1 right-1"
          autoFocus
          data-layer-close=""
        />
        {item.kind === "video" ? (
          <video src={url} controls autoPlay className="max-h-[75vh] max-w-full" />
        ) : item.kind === "audio" ? (
          <>
            <Music aria-hidden="true" className="size-16 text-fg-3" />
            <audio src={url} controls autoPlay />
          </>
        ) : (
          <img src={url} alt="Media preview" className="max-h-[75vh] max-w-full object-contain" />
        )}
      </div>
    </div>
  );
}
