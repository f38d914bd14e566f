// The Bible panel against a scripted back end: what it calls and what the operator
// sees after each answer.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { BibleVerseView } from "../../src/api/types";
import { BiblePanel } from "../../src/console/bible/BiblePanel";
import { ShowProvider } from "../../src/console/store/ShowProvider";
import { createShowStore } from "../../src/console/store/showStore";
import type { ShowStore } from "../../src/console/store/showStore";
import { program, settle, snapshot } from "./consoleFixtures";
import { fakeBackend } from "./fakeBackend";
import type { FakeBackend } from "./fakeBackend";
import { removeFakeShell } from "./shellMock";

let backend: FakeBackend;
let store: ShowStore;

const BOOKS = [
  { slug: "ps", ord: 19, category: "poetry", name: "Psalms", chapters: 150 },
  { slug: "jo", ord: 43, category: "gospels", name: "John", chapters: 21 },
];

function chapter(book: string, n: number, count = 5): BibleVerseView[] {
  return Array.from({ length: count }, (_, i) => ({
    translation: "KJV",
    book,
    bookName: book === "jo" ? "John" : "Psalms",
    chapter: n,
    verse: i + 1,
    text: `${book} ${n}:${i + 1} text`,
  }));
}

async function mount() {
  store = createShowStore({ backendReady: async () => ({ serviceInProgress: false }) });
  render(
    <ShowProvider store={store}>
      <BiblePanel />
    </ShowProvider>,
  );
  await act(() => settle());
}

// Queries by text: role queries walk the whole tree and the picker holds many buttons.
const button = (name: string) => screen.getByText(name, { selector: "button" });
const chapterButton = (n: number) =>
  [
    ...document.querySelectorAll<HTMLButtonElement>(
      "[aria-label='Passage picker'] .grid-cols-5 button",
    ),
  ].find((b) => b.textContent === String(n)) as HTMLButtonElement;
const armed = () => document.querySelector("[data-armed-reference]")?.textContent;
const sends = () =>
  backend.requests("bible_send_live") as Array<{ verses: number[]; chapter: number }>;
const key = (k: string, target: Element = document.body) =>
  act(async () => {
    fireEvent.keyDown(target, { key: k });
    await settle();
  });

beforeEach(() => {
  backend = fakeBackend();
  backend.answer("bible_list_translations", [
    {
      abbr: "KJV",
      label: "King James Version",
      language: "en",
      credits: null,
      licence: "Public domain",
    },
  ]);
  backend.answer("bible_list_books", BOOKS);
  backend.answer("bible_chapter_verses", (args: Record<string, unknown>) => {
    const r = args.request as { bookSlug: string; chapter: number };
    return chapter(r.bookSlug, r.chapter, r.bookSlug === "jo" && r.chapter === 3 ? 36 : 5);
  });
  backend.answer("bible_send_live", snapshot());
  backend.answer("bible_clear_live", snapshot());
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  cleanup();
  store?.dispose();
  removeFakeShell();
  vi.restoreAllMocks();
});

describe("Bible panel", { timeout: 20_000 }, () => {
  it("opens on John 3 in the first translation with verse 16 armed", async () => {
    await mount();
    expect(screen.getByLabelText<HTMLSelectElement>("Bible translation").value).toBe("KJV");
    expect(armed()).toBe("John 3:16");
    expect(backend.requests("bible_chapter_verses").at(-1)).toEqual({
      translation: "KJV",
      bookSlug: "jo",
      chapter: 3,
    });
    expect(screen.getByText("Verses (36)")).toBeTruthy();
  });

  it("jumps to a typed reference without sending, then sends it and records it once", async () => {
    backend.answer("bible_parse_ref", {
      bookSlug: "ps",
      bookName: "Psalms",
      chapter: 23,
      verseStart: 1,
      verseEnd: 4,
    });
    await mount();
    const field = screen.getByLabelText("Bible reference or search");
    fireEvent.change(field, { target: { value: "Ps 23:1-4" } });
    await act(async () => {
      fireEvent.submit(field.closest("form") as HTMLFormElement);
      await settle();
    });
    expect(backend.requests("bible_parse_ref")).toEqual([{ input: "Ps 23:1-4" }]);
    expect(armed()).toBe("Psalms 23:1-4");
    expect(sends()).toEqual([]);
    for (let i = 0; i < 2; i += 1) {
      await act(async () => {
        fireEvent.click(button("Send to Screen"));
        await settle();
      });
    }
    expect(sends().map((r) => r.verses)).toEqual([
      [1, 2, 3, 4],
      [1, 2, 3, 4],
    ]);
    expect(screen.getByText("History (1)")).toBeTruthy();
    expect(button("Psalms 23:1-4 (KJV)")).toBeTruthy();
    expect(screen.getByText("· Live: Psalms 23:1-4 (KJV)")).toBeTruthy();
  });

  it("runs a text search when the text is no reference", async () => {
    backend.answer("bible_parse_ref", null);
    backend.answer("bible_search", chapter("jo", 3, 2));
    await mount();
    const field = screen.getByLabelText("Bible reference or search");
    fireEvent.change(field, { target: { value: "  loved the world " } });
    await act(async () => {
      fireEvent.submit(field.closest("form") as HTMLFormElement);
      await settle();
    });
    expect(backend.requests("bible_search")).toEqual([
      { translation: "KJV", query: "loved the world", limit: 60 },
    ]);
    expect(screen.getByText("Results (2)")).toBeTruthy();
  });

  it("shows a failed send in the error bar and records nothing", async () => {
    backend.fail("bible_send_live", "no matching verses found");
    await mount();
    await key("Enter");
    expect(document.querySelector("[role=alert]")?.textContent).toBe("no matching verses found");
    expect(screen.getByText("History (0)")).toBeTruthy();
  });

  it("steps with the arrows and sends each verse; ArrowLeft on verse 1 sends verse 1 of the chapter before", async () => {
    await mount();
    await key("ArrowRight");
    expect(armed()).toBe("John 3:17");
    expect(sends().at(-1)).toMatchObject({ chapter: 3, verses: [17] });

    backend.answer("bible_parse_ref", {
      bookSlug: "jo",
      bookName: "John",
      chapter: 4,
      verseStart: 1,
    });
    const field = screen.getByLabelText("Bible reference or search");
    fireEvent.change(field, { target: { value: "jn 4 1" } });
    await act(async () => {
      fireEvent.submit(field.closest("form") as HTMLFormElement);
      await settle();
    });
    await key("ArrowLeft");
    expect(armed()).toBe("John 3:1");
    expect(sends().at(-1)).toMatchObject({ chapter: 3, verses: [1] });
  });

  it("moves the selection but sends nothing while a send is still running", async () => {
    let finish: () => void = () => undefined;
    backend.answer("bible_send_live", () => new Promise((r) => (finish = () => r(snapshot()))));
    await mount();
    await key("ArrowRight");
    await key("ArrowRight");
    expect(armed()).toBe("John 3:18");
    expect(sends().map((r) => r.verses)).toEqual([[17]]);
    await act(async () => {
      finish();
      await settle();
    });
    expect(screen.getByText("· Live: John 3:17 (KJV)")).toBeTruthy();
  });

  it("sends on Enter from a focused button as from elsewhere, without pressing the button", async () => {
    await mount();
    const blank = button("Blank (.)");
    await key("Enter", blank);
    expect(sends().map((r) => r.verses)).toEqual([[16]]);
    expect(backend.commands()).not.toContain("bible_clear_live");
    await key("Enter");
    expect(sends().map((r) => r.verses)).toEqual([[16], [16]]);
    await key(".");
    expect(backend.commands()).toContain("bible_clear_live");
    expect(screen.getByText("· Scripture cleared")).toBeTruthy();
  });

  it("drops a chapter that answers after a newer choice", async () => {
    const late: Array<() => void> = [];
    backend.answer("bible_chapter_verses", (args: Record<string, unknown>) => {
      const r = args.request as { bookSlug: string; chapter: number };
      const list = chapter(r.bookSlug, r.chapter, r.chapter === 1 ? 7 : 3);
      if (r.chapter === 1) return new Promise((ok) => late.push(() => ok(list)));
      return list;
    });
    await mount();
    await act(async () => {
      fireEvent.click(chapterButton(1));
      await settle();
    });
    await act(async () => {
      fireEvent.click(chapterButton(2));
      await settle();
    });
    await act(async () => {
      late.forEach((resolve) => resolve());
      await settle();
    });
    expect(screen.getByText("Verses (3)")).toBeTruthy();
  });

  it("adds the selection to the playlist as a song of the program", async () => {
    backend.answer("bible_add_to_playlist", { id: "s9", title: "John 3:16 (KJV)", artist: null });
    backend.answer("program_add_entry", program("p1", ["s1", "s2", "s3", "s9"]));
    backend.answer("live_refresh_after_program_change", snapshot({ entryCount: 4, seq: 2 }));
    await mount();
    await act(async () => {
      fireEvent.click(button("Add to Playlist"));
      await settle();
    });
    expect(backend.requests("program_add_entry")).toEqual([{ songId: "s9" }]);
    expect(backend.commands()).toContain("library_list_songs");
    expect(screen.getByText('· Added "John 3:16 (KJV)" to playlist')).toBeTruthy();
  });
});
