// The console's local-storage settings. Every key begins with "velto."; a storage
// failure (no storage, full, refused) only loses the setting: reads give null,
// writes are dropped.

export function readSetting(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeSetting(key: string, value: string | null): void {
  try {
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // the setting is lost, nothing else
  }
}

/** A stored number: text that parses to a finite number, else null. */
export function readNumberSetting(key: string): number | null {
  const raw = readSetting(key);
  if (raw === null || raw.trim() === "") return null;
  const value = Number(raw);
  return Number.isFinite(value) ? value : null;
}

/** Numbers are stored as the text of the rounded value. */
export function writeNumberSetting(key: string, value: number): void {
  writeSetting(key, String(Math.round(value)));
}

const HIDDEN_SECTIONS_PREFIX = "velto.show.hiddenSections.";

/** The hidden sections stored for a song: a JSON list of texts; anything else reads as none. */
export function readHiddenSections(songId: string): Set<string> {
  const raw = readSetting(HIDDEN_SECTIONS_PREFIX + songId);
  if (raw === null) return new Set();
  try {
    const parsed: unknown = JSON.parse(raw);
    if (!Array.isArray(parsed)) return new Set();
    return new Set(parsed.filter((key): key is string => typeof key === "string"));
  } catch {
    return new Set();
  }
}

export function writeHiddenSections(songId: string, keys: ReadonlySet<string>): void {
  writeSetting(HIDDEN_SECTIONS_PREFIX + songId, JSON.stringify([...keys]));
}
