import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initialAudienceState } from "../../src/audience/audienceState";
import type { AudienceViewState } from "../../src/api/types";
import { initialRemoteView, readLanMessage } from "../../src/lan/lanFeed";
import type { LanRemoteView } from "../../src/lan/lanFeed";
import {
  feedSocketUrl,
  mediaWithPin,
  pinFromSearch,
  withPinnedMedia,
} from "../../src/lan/lanLinks";
import { connectFeed, RETRY_MS } from "../../src/lan/lanSocket";
import type { FeedSocket } from "../../src/lan/lanSocket";
import { remotePicture } from "../../src/lan/remoteRules";
import { RemotePage } from "../../src/lan/RemotePage";
import { LanAudiencePage } from "../../src/lan/LanAudiencePage";

const stateMessage = (payload: Record<string, unknown>) =>
  JSON.stringify({ payload: { ...emptyPayload, ...payload }, type: "state", v: 1 });
const emptyPayload = {
  audienceJson: null,
  bgKind: null,
  bgRef: null,
  blackout: false,
  liveText: null,
  nextGroup: null,
  nextText: null,
  slideCleared: false,
};
const audience = (over: Partial<AudienceViewState>): AudienceViewState => ({
  ...initialAudienceState,
  slideCleared: false,
  ...over,
});
const mediaBackground = (kind: "image" | "video", source = "song") => ({
  background: { kind: "media" as const, ref: "media:m1", dim: 0, blur: 0, fit: "cover" as const },
  mediaUrl: "/lan-media/m1",
  mediaKind: kind,
  source,
});
const remoteState = (over: Partial<LanRemoteView>): LanRemoteView => ({
  ...(readLanMessage(stateMessage({})) as LanRemoteView),
  ...over,
});

describe("LAN page addresses", () => {
  it.each([
    ["", "123456", ""],
    ["/lan-media/m1", "", "/lan-media/m1"],
    ["/lan-media/m1", "012345", "/lan-media/m1?pin=012345"],
    ["/lan-media/m1?x=1", "012345", "/lan-media/m1?x=1&pin=012345"],
    ["/lan-media/m1?pin=999999", "012345", "/lan-media/m1?pin=999999"],
    ["/lan-media/m 1", "1 2&3", "/lan-media/m 1?pin=1%202%263"],
  ])("mediaWithPin(%j, %j) is %j", (address, pin, expected) => {
    expect(mediaWithPin(address, pin)).toBe(expected);
  });

  it("reads the PIN once from the page's query; absent reads as empty", () => {
    expect(pinFromSearch("?pin=004211")).toBe("004211");
    expect(pinFromSearch("?other=1")).toBe("");
    expect(pinFromSearch("")).toBe("");
  });

  it("opens the feed on the page's own host, wss under https, the PIN encoded", () => {
    expect(feedSocketUrl({ protocol: "http:", host: "10.0.0.5:17890" }, "/ws", "123456")).toBe(
      "ws://10.0.0.5:17890/ws?pin=123456",
    );
    expect(feedSocketUrl({ protocol: "https:", host: "screen.example" }, "/audience-ws", "")).toBe(
      "wss://screen.example/audience-ws",
    );
  });

  it("pins every media address of an audience view: background, scene images, overlays", () => {
    const view = audience({
      background: mediaBackground("image"),
      scene: {
        backgroundColor: null,
        backgroundImageUrl: "/lan-media/pptx/s1/bg.png",
        fontScale: null,
        elements: [
          {
            kind: "image",
            xPct: 0,
            yPct: 0,
            wPct: 10,
            hPct: 10,
            imageUrl: "/lan-media/pptx/s1/a.png",
            paragraphs: [],
          },
        ],
      },
      overlays: [
        {
          id: "o1",
          name: "Logo",
          kind: "image",
          enabled: true,
          xPct: 0,
          yPct: 0,
          wPct: 10,
          hPct: 10,
          opacity: 100,
          mediaUrl: "/lan-media/logo",
        },
      ],
    });
    const pinned = withPinnedMedia(view, "424242");
    expect(pinned.background?.mediaUrl).toBe("/lan-media/m1?pin=424242");
    expect(pinned.scene?.backgroundImageUrl).toBe("/lan-media/pptx/s1/bg.png?pin=424242");
    expect(pinned.scene?.elements[0].imageUrl).toBe("/lan-media/pptx/s1/a.png?pin=424242");
    expect(pinned.overlays?.[0].mediaUrl).toBe("/lan-media/logo?pin=424242");
    expect(view.background?.mediaUrl).toBe("/lan-media/m1");
  });
});

describe("LAN feed messages", () => {
  it.each([
    ["not JSON", "{"],
    ["an echo", JSON.stringify({ v: 1, type: "echo", payload: { text: "x" } })],
    ["an error", JSON.stringify({ v: 1, type: "error", payload: { code: "bad_request" } })],
    ["a state without payload", JSON.stringify({ v: 1, type: "state" })],
    ["a binary frame", new ArrayBuffer(4)],
  ])("ignores %s", (_name, text) => {
    expect(readLanMessage(text)).toBeUndefined();
  });

  it("reads a state; a null audience view stays null, one that does not read is none", () => {
    expect(readLanMessage(stateMessage({ liveText: "Amazing", bgKind: "preset" }))).toEqual({
      ...initialRemoteView,
      liveText: "Amazing",
      bgKind: "preset",
    });
    const unreadable = readLanMessage(stateMessage({ blackout: true, audienceJson: "x" }));
    expect(unreadable).toEqual({ ...initialRemoteView, blackout: true });
  });

  // The server's state as its record table has it: a payload that breaks the table is ignored
  // whole (the page keeps what it shows), as the server never sends one.
  it.each<[string, unknown]>([
    ["a text of the wrong type", { ...emptyPayload, nextText: 5 }],
    ["a flag of the wrong type", { ...emptyPayload, blackout: "yes" }],
    ["a flag missing", { liveText: "Amazing", slideCleared: false }],
    ["a text for a payload", "Amazing"],
  ])("ignores a state with %s", (_name, payload) => {
    expect(readLanMessage(JSON.stringify({ payload, type: "state", v: 1 }))).toBeUndefined();
  });
});

describe("remote picture", () => {
  it("without an audience view paints the state's preset and shows its live text", () => {
    const picture = remotePicture(
      remoteState({ bgKind: "preset", bgRef: "ocean", liveText: "Grace" }),
    );
    expect(picture.view.background?.background).toMatchObject({ kind: "preset", ref: "ocean" });
    expect(picture).toMatchObject({ stage: "text", badge: "LIVE", text: "Grace" });
  });

  it.each([
    ["an unknown preset", "preset", "nope"],
    ["a media background without a view", "media", "media:m1"],
    ["no background at all", null, null],
  ])("paints black for %s", (_name, bgKind, bgRef) => {
    const picture = remotePicture(remoteState({ bgKind, bgRef, liveText: "x" }));
    expect(picture.view.background?.background).toMatchObject({ kind: "color", ref: "#000000" });
    expect(picture.view.background?.mediaUrl).toBeNull();
  });

  it.each([
    ["[Image] over media: just the media", "[Image]", mediaBackground("image"), "text", "LIVE"],
    ["[Image] over a colour", "[Image]", undefined, "idle", "READY"],
    ["a zero-width space alone", "\u200B", undefined, "idle", "READY"],
    ["a lyric", "Amazing grace", undefined, "text", "LIVE"],
  ] as const)("%s", (_name, text, background, stage, badge) => {
    const picture = remotePicture(
      remoteState({ audience: audience({ text, ...(background ? { background } : {}) }) }),
    );
    expect(picture.stage).toBe(stage);
    expect(picture.badge).toBe(badge);
    if (stage === "text") expect(picture.text).toBe(text.startsWith("[") ? null : text);
  });

  it("a blackout wins over a scene; the button reads Restore from Blackout", () => {
    const picture = remotePicture(
      remoteState({
        audience: audience({
          blackout: true,
          scene: { backgroundColor: null, backgroundImageUrl: null, fontScale: null, elements: [] },
        }),
      }),
    );
    expect(picture).toMatchObject({ stage: "blackout", badge: "BLACKOUT", blackedOut: true });
  });

  it("takes the next card from the top-level fields; an empty next text is the end", () => {
    expect(remotePicture(remoteState({ nextText: "", nextGroup: "Verse 2" }))).toMatchObject({
      nextText: null,
      nextGroup: "Verse 2",
    });
  });
});

class FakeSocket implements FeedSocket {
  static made: FakeSocket[] = [];
  readyState = 0;
  sent: string[] = [];
  closed = false;
  onopen: FeedSocket["onopen"] = null;
  onclose: FeedSocket["onclose"] = null;
  onerror: FeedSocket["onerror"] = null;
  onmessage: FeedSocket["onmessage"] = null;
  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    if (this.closed) return;
    this.closed = true;
    this.readyState = 3;
    this.onclose?.(new Event("close") as CloseEvent);
  }
  open() {
    this.readyState = 1;
    this.onopen?.(new Event("open"));
  }
  receive(data: unknown) {
    this.onmessage?.({ data } as MessageEvent);
  }
  static last(): FakeSocket {
    return FakeSocket.made[FakeSocket.made.length - 1];
  }
}

describe("feed connection", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    FakeSocket.made = [];
  });
  afterEach(() => vi.useRealTimers());

  it("reopens 1500 ms after every close or error, without limit", () => {
    const status: boolean[] = [];
    const feed = connectFeed({
      url: "ws://h/ws",
      open: (url) => new FakeSocket(url),
      onConnected: (c) => status.push(c),
      onText: () => undefined,
    });
    FakeSocket.last().open();
    FakeSocket.last().close();
    expect(FakeSocket.made).toHaveLength(1);
    vi.advanceTimersByTime(RETRY_MS - 1);
    expect(FakeSocket.made).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(FakeSocket.made).toHaveLength(2);
    FakeSocket.last().onerror?.(new Event("error"));
    vi.advanceTimersByTime(RETRY_MS);
    expect(FakeSocket.made).toHaveLength(3);
    expect(status).toEqual([true, false, false]);
    feed.dispose();
    vi.advanceTimersByTime(10 * RETRY_MS);
    expect(FakeSocket.made).toHaveLength(3);
  });

  it("a socket refused before it opened asks the probe: a changed link stops the retries for good", async () => {
    const asked: string[] = [];
    let changed = 0;
    const answers: Array<"changed" | "retry" | Error> = [new Error("offline"), "retry", "changed"];
    const feed = connectFeed({
      url: "ws://h/ws",
      open: (url) => new FakeSocket(url),
      onConnected: () => undefined,
      onText: () => undefined,
      probe: () => {
        const answer = answers[asked.length];
        asked.push(String(answer));
        return answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer);
      },
      onChanged: () => (changed += 1),
    });
    // A socket that opened and then closed (the server stopped) is retried without a probe.
    FakeSocket.last().open();
    FakeSocket.last().close();
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(asked).toEqual([]);
    // Refused three times: a failed probe and "retry" go on, "changed" ends it.
    for (let i = 0; i < 3; i++) {
      FakeSocket.last().onerror?.(new Event("error"));
      await vi.advanceTimersByTimeAsync(RETRY_MS);
    }
    expect(asked).toEqual(["Error: offline", "retry", "changed"]);
    expect(changed).toBe(1);
    expect(FakeSocket.made).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(20 * RETRY_MS);
    expect(FakeSocket.made).toHaveLength(4);
    expect(feed.send("next")).toBe(false);
    feed.dispose();
  });

  it("sends only while open; a press while disconnected is dropped, never sent later", () => {
    const feed = connectFeed({
      url: "ws://h/ws",
      open: (url) => new FakeSocket(url),
      onConnected: () => undefined,
      onText: () => undefined,
    });
    expect(feed.send("early")).toBe(false);
    FakeSocket.last().open();
    expect(feed.send("now")).toBe(true);
    FakeSocket.last().close();
    expect(feed.send("lost")).toBe(false);
    vi.advanceTimersByTime(RETRY_MS);
    FakeSocket.last().open();
    expect(FakeSocket.made.flatMap((s) => s.sent)).toEqual(["now"]);
    feed.dispose();
  });
});

describe("pages", () => {
  beforeEach(() => {
    FakeSocket.made = [];
    vi.stubGlobal("WebSocket", FakeSocket);
  });
  afterEach(() => {
    cleanup();
    vi.unstubAllGlobals();
  });

  it("the remote starts connecting with LIVE, no slide and the end of the playlist", () => {
    render(<RemotePage pin="123456" />);
    expect(FakeSocket.last().url).toBe(`ws://${window.location.host}/ws?pin=123456`);
    expect(screen.getByRole("status").textContent).toBe("Connecting…");
    expect(document.querySelector(".lan-badge")?.textContent).toBe("LIVE");
    expect(screen.getByText("No active slide")).toBeTruthy();
    expect(screen.getByText("End of playlist")).toBeTruthy();
  });

  it("the remote draws library text as text and sends one command per press while open", () => {
    render(<RemotePage pin="123456" />);
    const socket = FakeSocket.last();
    fireEvent.click(screen.getByText("Next ›"));
    expect(socket.sent).toEqual([]);
    const hostile = '<img src=x onerror="window.__owned=1">Grace';
    act(() => {
      socket.open();
      socket.receive(
        stateMessage({
          audienceJson: audience({ text: hostile }),
          nextText: "<b>Verse</b> 2",
          nextGroup: "Chorus",
        }),
      );
    });
    expect(screen.getByRole("status").textContent).toBe("Connected");
    expect(screen.getByText(hostile)).toBeTruthy();
    expect(screen.getByText("<b>Verse</b> 2")).toBeTruthy();
    expect(document.querySelector("img[src='x']")).toBeNull();
    fireEvent.click(screen.getByText("Next ›"));
    fireEvent.click(screen.getByText("‹ Prev"));
    fireEvent.click(screen.getByText("Blackout"));
    expect(socket.sent.map((t) => JSON.parse(t) as unknown)).toEqual([
      { v: 1, type: "next" },
      { v: 1, type: "prev" },
      { v: 1, type: "blackout" },
    ]);
    act(() => socket.receive(stateMessage({ audienceJson: audience({ blackout: true }) })));
    expect(screen.getByText("Restore from Blackout")).toBeTruthy();
    expect(screen.getByText("BLACKOUT", { selector: ".lan-stage-caption" })).toBeTruthy();
  });

  it("pages whose key is no longer admitted say the link changed and keep their picture", async () => {
    vi.useFakeTimers();
    const probes: string[] = [];
    vi.stubGlobal(
      "fetch",
      vi.fn((url: string) => {
        probes.push(url);
        return Promise.resolve({ status: 401 });
      }),
    );
    try {
      render(<RemotePage pin="old-key" />);
      render(<LanAudiencePage pin="old key" />);
      const [remote, audienceSocket] = FakeSocket.made;
      act(() => {
        audienceSocket.open();
        audienceSocket.receive(stateMessage({ audienceJson: audience({ text: "Holy" }) }));
      });
      // The server restarts with new keys: the audience page's socket closes, and every new
      // socket with the old key is refused.
      act(() => audienceSocket.close());
      await act(async () => {
        remote.onerror?.(new Event("error"));
        await vi.advanceTimersByTimeAsync(RETRY_MS);
      });
      await act(async () => {
        FakeSocket.last().onerror?.(new Event("error"));
        await vi.advanceTimersByTimeAsync(RETRY_MS);
      });
      expect(probes).toEqual(["/health?pin=old-key", "/health?pin=old%20key"]);
      const statuses = screen.getAllByRole("status").map((e) => e.textContent);
      expect(statuses).toEqual(["Link changed", "Link changed — open the new link"]);
      expect(screen.getByText("Holy")).toBeTruthy();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(20 * RETRY_MS);
      });
      expect(FakeSocket.made).toHaveLength(3);
    } finally {
      vi.useRealTimers();
    }
  });

  it("the LAN audience page keeps its picture for a state without an audience view", () => {
    render(<LanAudiencePage pin="123456" />);
    const socket = FakeSocket.last();
    expect(socket.url).toBe(`ws://${window.location.host}/audience-ws?pin=123456`);
    expect(document.querySelector("[data-waiting]")).toBeTruthy();
    act(() => {
      socket.open();
      socket.receive(stateMessage({ audienceJson: audience({ text: "Holy" }) }));
    });
    expect(screen.getByText("Holy")).toBeTruthy();
    act(() => socket.receive(stateMessage({ audienceJson: null, liveText: "other" })));
    expect(screen.getByText("Holy")).toBeTruthy();
    act(() => socket.receive(stateMessage({ audienceJson: audience({ slideCleared: true }) })));
    expect(screen.getByText("Velto")).toBeTruthy();
    expect(socket.sent).toEqual([]);
  });
});
