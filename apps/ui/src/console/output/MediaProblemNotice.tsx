// Tells the operator, once, that audio and video cannot play and why (the shell found at start-up
// that its media player cannot reach the media library). Without it a live track would sit at
// "0:00" and a video stay black while the console says LIVE, and nothing on screen would say why.
import { VolumeX, X } from "lucide-react";
import { useState } from "react";
import { shellMediaProblem } from "../../bridge/shellBridge";
import { IconButton } from "../../controls/IconButton";

// Dismissed for as long as the console page lives, wherever the column is drawn again.
let dismissed = false;

export function MediaProblemNotice() {
  const [problem, setProblem] = useState(() => (dismissed ? null : shellMediaProblem()));
  if (!problem) return null;
  return (
    <div
      role="alert"
      data-media-problem
      className="flex items-start gap-2 rounded-card border border-warn-fg bg-warn-bg p-2.5 text-label text-warn-fg"
    >
      <VolumeX aria-hidden="true" className="mt-0.5 size-4 shrink-0" />
      <p className="min-w-0 flex-1 break-words">{problem}</p>
      <IconButton
        label="Dismiss"
        icon={<X />}
        className="-m-1 min-h-7 min-w-7 text-warn-fg hover:bg-warn-fg/15 hover:text-warn-fg [&_svg]:size-4"
        onClick={() => {
          dismissed = true;
          setProblem(null);
        }}
      />
    </div>
  );
}
