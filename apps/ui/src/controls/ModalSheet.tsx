// The frame the console's modal dialogs share: a dimmed backdrop, the card centred on it (the
// dialog, named by `label`) and its header row with the title and the close button. What the
// card holds, its size and padding are the caller's. A press on the backdrop itself calls
// `onBackdropPress` when given (a dialog that must stay open leaves it out or checks first);
// the sheet adds no keys of its own: its close button is the one an Escape presses
// (data-layer-close), unless it is disabled.
import { X } from "lucide-react";
import type { CSSProperties, ReactNode } from "react";
import { IconButton } from "./IconButton";

export interface ModalSheetProps {
  /** The dialog's accessible name. */
  label: string;
  /** The heading's text. */
  title: ReactNode;
  /** An icon before the title, inside the heading. */
  icon?: ReactNode;
  /** The close button's accessible name. */
  closeLabel: string;
  onClose: () => void;
  closeDisabled?: boolean;
  onBackdropPress?: () => void;
  /** Layer, dim and entrance of the backdrop. */
  backdropClassName?: string;
  /** The card's size, border, padding and gaps. */
  className: string;
  style?: CSSProperties;
  /** Spacing and rule of the header row. */
  headerClassName?: string;
  /** Header controls shown before the close button. */
  actions?: ReactNode;
  children: ReactNode;
}

export const MODAL_BACKDROP = "velto-backdrop-enter z-50 bg-black/75";

export function ModalSheet({
  label,
  title,
  icon,
  closeLabel,
  onClose,
  closeDisabled = false,
  onBackdropPress,
  backdropClassName = MODAL_BACKDROP,
  className,
  style,
  headerClassName = "",
  actions,
  children,
}: ModalSheetProps) {
  const close = (
    <IconButton
      label={closeLabel}
      icon={<X />}
      disabled={closeDisabled}
      onClick={onClose}
      data-layer-close=""
    />
  );
  return (
    <div
      className={`fixed inset-0 flex items-center justify-center backdrop-blur-sm ${backdropClassName}`}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onBackdropPress?.();
      }}
    >
      <section
        role="dialog"
        aria-modal="true"
        aria-label={label}
        className={`velto-modal-enter flex flex-col ${className}`}
        style={style}
      >
        <div className={`flex items-center justify-between gap-2 ${headerClassName}`}>
          <h2 className="flex items-center gap-2 text-title font-semibold [&_svg]:size-5">
            {icon}
            {title}
          </h2>
          {actions ? (
            <div className="flex items-center gap-2">
              {actions}
              {close}
            </div>
          ) : (
            close
          )}
        </div>
        {children}
      </section>
    </div>
  );
}
