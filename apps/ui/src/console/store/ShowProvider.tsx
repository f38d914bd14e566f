// Puts the page's show store in reach of the views and starts it once.
import { createContext, useEffect, useState } from "react";
import type { ReactNode } from "react";
import type { ShowStore, ShowSurface } from "./showStore";
import { createShowStore } from "./showStore";

export const ShowStoreContext = createContext<ShowStore | null>(null);

const pageStores = new Map<ShowSurface, ShowStore>();

/**
 * The store of this page for `surface`: made on first use and kept for the life
 * of the page, so rebuilding the views never runs the start-up twice.
 */
export function pageShowStore(surface: ShowSurface): ShowStore {
  let store = pageStores.get(surface);
  if (!store) {
    store = createShowStore({ surface });
    pageStores.set(surface, store);
  }
  return store;
}

export interface ShowProviderProps {
  surface?: ShowSurface;
  /** A store made elsewhere (tests); the page's own store by default. */
  store?: ShowStore;
  children?: ReactNode;
}

export function ShowProvider({ surface = "console", store, children }: ShowProviderProps) {
  const [value] = useState(() => store ?? pageShowStore(surface));
  useEffect(() => {
    value.start().catch((error) => console.error("show store start-up failed", error));
  }, [value]);
  return <ShowStoreContext value={value}>{children}</ShowStoreContext>;
}
