// Follows the LAN server's feed from a page: the latest remote state, the connection status,
// and a send that drops what it cannot send at once.
import { useCallback, useEffect, useRef, useState } from "react";
import type { LanRemoteView } from "./lanFeed";
import { readLanMessage } from "./lanFeed";
import { feedSocketUrl, healthUrl } from "./lanLinks";
import type { FeedConnection } from "./lanSocket";
import { connectFeed } from "./lanSocket";

/** "changed": the link's key is no longer admitted; the page has stopped connecting. */
export type FeedStatus = "connecting" | "connected" | "reconnecting" | "changed";

export interface LanFeed {
  /** The latest state received; null before the first one. */
  state: LanRemoteView | null;
  status: FeedStatus;
  /** Sends {"v":1,"type":…} while connected; a press at any other time is dropped. */
  send: (type: "next" | "prev" | "blackout") => void;
}

const acceptEvery = () => true;

/** `accept` decides which states replace the one shown (keep it a stable function). */
export function useLanFeed(
  path: "/ws" | "/audience-ws",
  pin: string,
  accept: (state: LanRemoteView) => boolean = acceptEvery,
): LanFeed {
  const [state, setState] = useState<LanRemoteView | null>(null);
  const [status, setStatus] = useState<FeedStatus>("connecting");
  const connection = useRef<FeedConnection | null>(null);

  useEffect(() => {
    const feed = connectFeed({
      url: feedSocketUrl(window.location, path, pin),
      open: (url) => new WebSocket(url),
      onConnected: (connected) => setStatus(connected ? "connected" : "reconnecting"),
      onText: (text) => {
        const next = readLanMessage(text);
        if (next && accept(next)) setState(next);
      },
      // The server says nothing to a refused socket; a plain request with the same key does:
      // 401 when the key is no longer admitted.
      probe: async () => {
        const response = await fetch(healthUrl(pin), { cache: "no-store" });
        return response.status === 401 ? "changed" : "retry";
      },
      onChanged: () => setStatus("changed"),
    });
    connection.current = feed;
    return () => {
      connection.current = null;
      feed.dispose();
    };
  }, [path, pin, accept]);

  const send = useCallback((type: "next" | "prev" | "blackout") => {
    connection.current?.send(JSON.stringify({ v: 1, type }));
  }, []);

  return { state, status, send };
}
