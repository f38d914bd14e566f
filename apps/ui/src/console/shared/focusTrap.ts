// The focus trap of the console's dialogs: Tab and Shift+Tab go round the dialog's own elements.
/** The elements Tab moves between inside a dialog. */
export const FOCUSABLE =
  'a[href], button:not([disabled]), textarea:not([disabled]), [contenteditable="true"], input:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The next element of a focus trap, or null when Tab may go its own way. */
export function trapTarget<T>(items: readonly T[], active: T | null, backwards: boolean): T | null {
  if (items.length === 0) return null;
  const first = items[0];
  const last = items[items.length - 1];
  if (backwards && (active === first || active === null || !items.includes(active))) return last;
  if (!backwards && (active === last || active === null || !items.includes(active))) return first;
  return null;
}
