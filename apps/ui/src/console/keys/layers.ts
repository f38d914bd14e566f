// Layers: the dialogs, popovers, menus and previews drawn over the console. While one is open
// the keyboard is its own: the console's show keys (the global keyboard map, Bible mode's keys,
// F7 and Alt+F) do nothing, a key typed on a control behind the layer is swallowed, and an
// Escape the layer does not use itself presses its close control. What is open is read from
// the page when a key goes down, before any handler can close a layer, so that the Escape that
// closes a popover is not also taken as the console's Escape.
//
// A layer is an element with the role dialog, alertdialog, menu or listbox; it shows its
// close control (the one Escape presses) with the attribute data-layer-close.

/** The elements that count as open layers. */
export const LAYER_SELECTOR =
  '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

/** The attribute that marks a layer's close control. */
export const LAYER_CLOSE_ATTRIBUTE = "data-layer-close";

/** The open layers of a page, in document order: an inner layer comes after its outer ones. */
export function openLayers(root: ParentNode = document): Element[] {
  return [...root.querySelectorAll(LAYER_SELECTOR)];
}

const atKeyDown = new WeakMap<Event, readonly Element[]>();

/** The layers that were open when the key went down (read now when nothing noted them). */
export function layersAt(event: Event): readonly Element[] {
  return atKeyDown.get(event) ?? (typeof document === "undefined" ? [] : openLayers(document));
}

/** Whether a key press belongs to an open layer, so that no console shortcut may act on it. */
export function belongsToLayer(event: Event): boolean {
  return layersAt(event).length > 0;
}

/** The layer's own close control: one inside it that no layer nested in it holds. */
export function closeControlOf(layer: Element): HTMLElement | null {
  for (const control of layer.querySelectorAll<HTMLElement>(`[${LAYER_CLOSE_ATTRIBUTE}]`)) {
    if (control.parentElement?.closest(LAYER_SELECTOR) === layer) return control;
  }
  return null;
}

/**
 * What Escape closes: the innermost layer open when it went down, or, when that one has no
 * close control, the nearest layer around it that has one. None when the innermost layer has
 * closed itself meanwhile.
 */
export function escapeTarget(layers: readonly Element[]): HTMLElement | null {
  let layer: Element | null = layers[layers.length - 1] ?? null;
  if (!layer?.isConnected) return null;
  while (layer) {
    const control = closeControlOf(layer);
    if (control) return control;
    layer = layer.parentElement?.closest(LAYER_SELECTOR) ?? null;
  }
  return null;
}

/** Whether a key press comes from a control outside every open layer. */
export function isBehindLayers(target: EventTarget | null, layers: readonly Element[]): boolean {
  if (layers.length === 0) return false;
  if (!(target instanceof Node)) return true;
  return !layers.some((layer) => layer.contains(target));
}

/** Keys a control behind a layer still gets: Tab moves the focus into the layer. */
const PASSING_KEYS = new Set(["Tab", "Escape", "Shift", "Control", "Alt", "Meta"]);

/**
 * Watches the keys of a window for its layers until the returned function is called: notes
 * the open layers of every key press, swallows a key typed behind them, and lets Escape close
 * the innermost one when nothing else used it.
 */
export function watchLayerKeys(win: Window): () => void {
  let swallowed: string | null = null;
  const onKeyDownFirst = (event: KeyboardEvent) => {
    swallowed = null;
    const layers = openLayers(win.document);
    atKeyDown.set(event, layers);
    if (!isBehindLayers(event.target, layers) || PASSING_KEYS.has(event.key)) return;
    event.preventDefault();
    event.stopPropagation();
    swallowed = event.key;
  };
  const onKeyDownLast = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    const control = escapeTarget(layersAt(event));
    if (!control) return;
    event.preventDefault();
    control.click();
  };
  // A button behind the layer is pressed on the release of Space or Enter.
  const onKeyUp = (event: KeyboardEvent) => {
    if (swallowed === null || event.key !== swallowed) return;
    swallowed = null;
    event.preventDefault();
    event.stopPropagation();
  };
  win.addEventListener("keydown", onKeyDownFirst, true);
  win.addEventListener("keydown", onKeyDownLast);
  win.addEventListener("keyup", onKeyUp, true);
  return () => {
    win.removeEventListener("keydown", onKeyDownFirst, true);
    win.removeEventListener("keydown", onKeyDownLast);
    win.removeEventListener("keyup", onKeyUp, true);
  };
}
