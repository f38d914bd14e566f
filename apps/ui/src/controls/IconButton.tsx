// A button that shows only its icon; its label (and shortcut) is the tooltip and
// the accessible name.
import type { ButtonHTMLAttributes, ReactNode } from "react";
import { tooltipAttributes } from "./tooltipRules";

export interface IconButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "title"> {
  label: string;
  shortcut?: string;
  icon: ReactNode;
}

export const ICON_BUTTON_CLASSES =
  "inline-flex min-h-hit-min min-w-hit-min items-center justify-center rounded-control text-fg-2 transition-colors hover:bg-surface-3 hover:text-fg active:scale-[0.97] disabled:pointer-events-none disabled:opacity-50 focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-focus [&_svg]:size-5";

export function IconButton({
  label,
  shortcut,
  icon,
  className,
  type = "button",
  ...rest
}: IconButtonProps) {
  return (
    <button
      type={type}
      aria-label={shortcut ? `${label} (${shortcut})` : label}
      {...tooltipAttributes(label, shortcut)}
      className={[ICON_BUTTON_CLASSES, className].filter(Boolean).join(" ")}
      {...rest}
    >
      {icon}
    </button>
  );
}
