// The one accessor of the show store. `useShow()` gives the whole state and every
// operation and re-renders on any change; `useShow(select)` gives a part and
// re-renders only when that part changes (compared shallowly), which is what long
// lists and often-drawn views should use.
import { useCallback, useContext, useRef, useSyncExternalStore } from "react";
import { ShowStoreContext } from "./ShowProvider";
import type { ShowOperations, ShowStore } from "./showStore";
import type { ShowState } from "./showState";

export type ShowView = ShowState & ShowOperations;

function shallowEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const keysA = Object.keys(a);
  if (keysA.length !== Object.keys(b).length) return false;
  return keysA.every((key) =>
    Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]),
  );
}

const views = new WeakMap<ShowState, ShowView>();

/** The state joined with the operations, one object per state. */
export function showView(store: ShowStore, state: ShowState): ShowView {
  let view = views.get(state);
  if (!view) {
    view = { ...store, ...state };
    views.set(state, view);
  }
  return view;
}

export function useShowStore(): ShowStore {
  const store = useContext(ShowStoreContext);
  if (!store) throw new Error("useShow must be used within ShowProvider");
  return store;
}

export function useShow(): ShowView;
export function useShow<T>(select: (view: ShowView) => T): T;
export function useShow<T>(select?: (view: ShowView) => T): T | ShowView {
  const store = useShowStore();
  const last = useRef<{ state: ShowState; select: unknown; selected: unknown } | null>(null);
  const getSnapshot = useCallback(() => {
    const state = store.getState();
    if (!select) return showView(store, state);
    const cached = last.current;
    if (cached && cached.state === state && cached.select === select) return cached.selected as T;
    const selected = select(showView(store, state));
    if (cached && shallowEqual(cached.selected, selected)) {
      last.current = { state, select, selected: cached.selected };
      return cached.selected as T;
    }
    last.current = { state, select, selected };
    return selected;
  }, [store, select]);
  return useSyncExternalStore(store.subscribe, getSnapshot, getSnapshot);
}
