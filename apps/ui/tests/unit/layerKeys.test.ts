import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  CONSOLE_KEY_ROWS,
  isBibleToggleKey,
  isFileMenuKey,
  matchingRows,
} from "../../src/console/keys/globalKeys";
import { escapeTarget, openLayers, watchLayerKeys } from "../../src/console/keys/layers";

/** The page: a button behind the layers, then the given markup. */
function page(markup: string) {
  document.body.innerHTML = `<button id="behind">Edit Amazing Grace</button>${markup}`;
  return (selector: string) => document.querySelector<HTMLElement>(selector)!;
}

function press(target: HTMLElement, key: string, init: KeyboardEventInit = {}) {
  const down = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(down);
  const up = new KeyboardEvent("keyup", { key, bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(up);
  return { down, up };
}

const on = { hotkeysEnabled: true, bibleMode: false };

describe("layers and the console's keys", () => {
  let stop: () => void;
  beforeEach(() => {
    stop = watchLayerKeys(window);
  });
  afterEach(() => {
    stop();
    document.body.innerHTML = "";
  });

  it.each([
    ["a modal dialog", '<div role="dialog" aria-modal="true"><button id="in">Save</button></div>'],
    ["an alert dialog", '<div role="alertdialog"><button id="in">OK</button></div>'],
    ["a menu", '<div role="menu"><button id="in" role="menuitem">New Song</button></div>'],
    ["a popover list", '<ul role="listbox"><li id="in" role="option">Sunday</li></ul>'],
  ])("while %s is open no key of the map acts, inside it or behind it", (_name, markup) => {
    const $ = page(markup);
    const seen: string[][] = [];
    const listen = (e: KeyboardEvent) => {
      seen.push(matchingRows(e, CONSOLE_KEY_ROWS, on).map((r) => r.id));
      if (isBibleToggleKey(e)) seen.push(["F7"]);
      if (isFileMenuKey(e)) seen.push(["Alt+F"]);
    };
    window.addEventListener("keydown", listen);
    for (const target of [$("#in"), $("#behind")]) {
      for (const [key, mods] of [
        [" ", {}],
        ["ArrowRight", {}],
        ["PageUp", {}],
        ["b", {}],
        ["Escape", {}],
        ["f", {}],
        ["o", { ctrlKey: true, shiftKey: true }],
        ["s", { ctrlKey: true }],
        ["F7", {}],
        ["f", { altKey: true }],
      ] as const)
        press(target, key, mods);
    }
    window.removeEventListener("keydown", listen);
    expect(seen.flat()).toEqual([]);
  });

  it("acts as before when no layer is open", () => {
    const $ = page("");
    const ids: string[] = [];
    const listen = (e: KeyboardEvent) =>
      ids.push(...matchingRows(e, CONSOLE_KEY_ROWS, on).map((r) => r.id));
    window.addEventListener("keydown", listen);
    press($("#behind"), " ");
    press($("#behind"), "Escape");
    window.removeEventListener("keydown", listen);
    expect(ids).toEqual(["next", "escape"]);
    expect(isBibleToggleKey(new KeyboardEvent("keydown", { key: "F7" }))).toBe(true);
  });

  it("swallows a key typed on a control behind a layer, its release too, but lets Tab through", () => {
    const $ = page('<div role="dialog" aria-modal="true"><input id="in" /></div>');
    const clicked = vi.fn();
    $("#behind").addEventListener("click", clicked);
    const reached = vi.fn();
    document.addEventListener("keydown", reached);
    const space = press($("#behind"), " ");
    expect(space.down.defaultPrevented && space.up.defaultPrevented).toBe(true);
    expect(press($("#behind"), "Tab").down.defaultPrevented).toBe(false);
    press($("#in"), "a");
    document.removeEventListener("keydown", reached);
    // The control behind saw neither the Space nor its release; Tab and the field's key passed.
    expect(reached.mock.calls.map(([e]) => (e as KeyboardEvent).key)).toEqual(["Tab", "a"]);
    expect(clicked).not.toHaveBeenCalled();
  });

  it("presses the innermost layer's own close control on an Escape nobody used", () => {
    const $ = page(`
      <section role="dialog" aria-modal="true">
        <button id="cancel" data-layer-close>Cancel</button>
        <div role="listbox"><span id="option" role="option">x</span></div>
      </section>
      <div role="dialog" aria-modal="true" id="search">
        <button id="close-search" data-layer-close>Close</button>
      </div>`);
    const closed: string[] = [];
    for (const id of ["cancel", "close-search"])
      $(`#${id}`).addEventListener("click", () => closed.push(id));
    press($("#close-search"), "Escape");
    expect(closed).toEqual(["close-search"]);
    $("#search").remove();
    // An inner list without a close control of its own: the dialog around it closes.
    press($("#option"), "Escape");
    // And from behind the layers, where the key itself is swallowed.
    press($("#behind"), "Escape");
    expect(closed).toEqual(["close-search", "cancel", "cancel"]);
  });

  it("closes nothing more when a layer took the Escape itself or closed by it", () => {
    const $ = page(`
      <section role="dialog"><button id="cancel" data-layer-close>Cancel</button></section>
      <div role="dialog" id="popover"><textarea id="text"></textarea></div>`);
    const cancel = vi.fn();
    $("#cancel").addEventListener("click", cancel);
    // The popover cancels its edit and says so.
    const own = (e: KeyboardEvent) => e.preventDefault();
    $("#text").addEventListener("keydown", own);
    press($("#text"), "Escape");
    $("#text").removeEventListener("keydown", own);
    // The popover closes itself without a word: the dialog under it stays.
    $("#text").addEventListener("keydown", () => $("#popover").remove());
    press($("#text"), "Escape");
    expect(cancel).not.toHaveBeenCalled();
    expect(openLayers().length).toBe(1);
  });

  it("finds no close control in a layer whose only one belongs to a layer inside it", () => {
    page(`
      <div role="menu" id="outer">
        <div role="dialog"><button id="inner-close" data-layer-close>x</button></div>
      </div>`);
    const outer = document.querySelector("#outer")!;
    expect(escapeTarget([outer])).toBeNull();
    expect(escapeTarget(openLayers())?.id).toBe("inner-close");
  });
});
