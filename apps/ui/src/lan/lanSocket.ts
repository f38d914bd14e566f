// The feed connection of a LAN page: opens the WebSocket, reopens it 1500 ms after every close
// (an error closes the socket, which leads to the same retry), and sends only while the socket
// is open: a text given at any other time is dropped, never queued.
// A socket that closes without having opened may have been refused because the link's key is
// no longer admitted (the operator asked for a new PIN): the connection then asks `probe`, and
// when the answer is "changed" it stops for good and says so (onChanged) instead of knocking
// with the old key every 1.5 s, which would count against the phone's address. Any other
// answer, or a failed probe, retries as before.
// The socket constructor, the probe and the timer are passed in, so the rules are tested
// without a network.

export const RETRY_MS = 1500;

/** The part of a browser WebSocket the connection uses. */
export interface FeedSocket {
  readonly readyState: number;
  onopen: ((event: Event) => void) | null;
  onclose: ((event: CloseEvent) => void) | null;
  onerror: ((event: Event) => void) | null;
  onmessage: ((event: MessageEvent) => void) | null;
  send(text: string): void;
  close(): void;
}

const OPEN = 1;

export type ProbeAnswer = "changed" | "retry";

export interface FeedOptions {
  url: string;
  open: (url: string) => FeedSocket;
  onConnected: (connected: boolean) => void;
  onText: (text: unknown) => void;
  probe?: () => Promise<ProbeAnswer>;
  onChanged?: () => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

export interface FeedConnection {
  /** Sends `text` when the socket is open; false when it was dropped. */
  send(text: string): boolean;
  /** Closes the socket and stops retrying. */
  dispose(): void;
}

export function connectFeed(options: FeedOptions): FeedConnection {
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer =
    options.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  let socket: FeedSocket | null = null;
  let retry: unknown = null;
  let disposed = false;

  const open = () => {
    retry = null;
    if (disposed) return;
    let current: FeedSocket;
    try {
      current = options.open(options.url);
    } catch {
      scheduleRetry();
      return;
    }
    socket = current;
    let opened = false;
    current.onopen = () => {
      opened = true;
      if (socket === current) options.onConnected(true);
    };
    current.onmessage = (event) => {
      if (socket === current) options.onText(event.data);
    };
    current.onerror = () => {
      try {
        current.close();
      } catch {
        // closing a failed socket may throw; its close event still comes
      }
    };
    current.onclose = () => {
      if (socket !== current) return;
      socket = null;
      options.onConnected(false);
      if (opened || !options.probe) {
        scheduleRetry();
        return;
      }
      options.probe().then(
        (answer) => {
          if (disposed) return;
          if (answer === "changed") {
            disposed = true;
            options.onChanged?.();
          } else {
            scheduleRetry();
          }
        },
        () => scheduleRetry(),
      );
    };
  };

  const scheduleRetry = () => {
    if (disposed || retry !== null) return;
    retry = setTimer(open, RETRY_MS);
  };

  open();

  return {
    send(text) {
      if (!socket || socket.readyState !== OPEN) return false;
      socket.send(text);
      return true;
    },
    dispose() {
      disposed = true;
      if (retry !== null) clearTimer(retry);
      retry = null;
      const current = socket;
      socket = null;
      if (current) {
        current.onclose = null;
        current.close();
      }
    },
  };
}
