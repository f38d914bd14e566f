// The product mark: the initial V in two pieces, a white stem and an amber wedge,
// inside a black rounded frame with an amber outline, on a 1024-unit canvas. The
// splash animates its parts (classes vt-frame, vt-stem, vt-wedge, vt-shine); the
// console header shows it small and still.
import { useId } from "react";

export const STEM_POINTS = "292,272 414,272 566,724 512,800 454,800";
export const WEDGE_POINTS = "610,272 732,272 570,800 512,800 512,800 566,724";

export interface VeltoMarkProps {
  size?: number | string;
  animated?: boolean;
  className?: string;
}

export function VeltoMark({ size = 32, animated = false, className }: VeltoMarkProps) {
  const id = useId().replace(/:/g, "");
  const gradient = `vt-wedge-gradient-${id}`;
  const clip = `vt-shine-clip-${id}`;
  const shine = `vt-shine-gradient-${id}`;
  return (
    <svg
      viewBox="0 0 1024 1024"
      width={size}
      height={size}
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      <defs>
        <linearGradient id={gradient} x1="0" y1="0" x2="1" y2="1">
          <stop offset="0%" stopColor="#fbbf24" />
          <stop offset="100%" stopColor="#f97316" />
        </linearGradient>
        <linearGradient id={shine} x1="0" y1="0" x2="1" y2="0">
          <stop offset="0%" stopColor="#ffffff" stopOpacity="0" />
          <stop offset="50%" stopColor="#fff7e0" stopOpacity="0.9" />
          <stop offset="100%" stopColor="#ffffff" stopOpacity="0" />
        </linearGradient>
        <clipPath id={clip}>
          <polygon points={STEM_POINTS} />
          <polygon points={WEDGE_POINTS} />
        </clipPath>
      </defs>
      <rect
        className="vt-frame"
        x="48"
        y="48"
        width="928"
        height="928"
        rx="224"
        fill="#000"
        stroke="#f59e0b"
        strokeWidth="32"
      />
      <polygon className="vt-stem" points={STEM_POINTS} fill="#fff" />
      <g className="vt-wedge-move">
        <polygon className="vt-wedge" points={WEDGE_POINTS} fill={`url(#${gradient})`} />
      </g>
      {animated ? (
        <g clipPath={`url(#${clip})`}>
          <rect
            className="vt-shine"
            x="0"
            y="160"
            width="220"
            height="720"
            fill={`url(#${shine})`}
          />
        </g>
      ) : null}
    </svg>
  );
}
