// JSON records exchanged with the back end: every record the back end describes by a table is
// the generated one (./wire/records), re-exported here whole; the names below it are the pages'
// narrowings of parts of those records and the few payloads no table describes.

export type * from "./wire/records";
import type { SlideTextStylePayload, SongBackgroundPayload } from "./wire/records";

export type Opt<T> = T | null | undefined;

/** One of the known texts, or another text the back end may send (kept as sent). */
export type KnownOr<T extends string> = T | (string & {});

export type TextCase = NonNullable<SlideTextStylePayload["textCase"]>;
export type TextAlign = SlideTextStylePayload["align"];

export type BackgroundKind = SongBackgroundPayload["kind"];
export type BackgroundFit = SongBackgroundPayload["fit"];

export type MediaKind = "image" | "video" | "audio";

export interface VideoMuteEvent {
  muted?: Opt<boolean>;
}

export type BibleSplitMode = "auto" | "one_per_slide" | "combined";
