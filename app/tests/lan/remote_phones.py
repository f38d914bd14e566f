#!/usr/bin/python3
"""Phones on the LAN remote's "/ws" feed, for the app's LAN tests (Debian python3-websockets).

  remote_phones.py phones URL N CMD...   N phones connect; phone 0 sends each CMD ("next",
                                         "prev", "blackout") in turn and every phone waits for the
                                         state that follows. Prints {"initial": [...], "after":
                                         [[...], ...]} (the state payloads), exits 1 on a timeout.
  remote_phones.py hold URL              connects, prints "connected" after the first state, then
                                         "closed" when the server closes the session.
"""
import asyncio
import json
import sys

import websockets

TIMEOUT = 10


async def next_state(ws, previous):
    """The next state payload that differs from `previous` (the feed may repeat a state)."""
    while True:
        message = json.loads(await asyncio.wait_for(ws.recv(), TIMEOUT))
        if message.get("type") == "state" and message["payload"] != previous:
            return message["payload"]


async def phones(url, count, commands):
    sockets = [await websockets.connect(url) for _ in range(count)]
    try:
        last = [await next_state(ws, None) for ws in sockets]
        out = {"initial": list(last), "after": []}
        for command in commands:
            await sockets[0].send(json.dumps({"v": 1, "type": command}))
            last = list(await asyncio.gather(*(next_state(ws, p) for ws, p in zip(sockets, last))))
            out["after"].append(last)
        print(json.dumps(out), flush=True)
    finally:
        for ws in sockets:
            await ws.close()


async def hold(url):
    async with websockets.connect(url) as ws:
        await next_state(ws, None)
        print("connected", flush=True)
        try:
            while True:
                await ws.recv()
        except websockets.ConnectionClosed:
            print("closed", flush=True)


def main():
    mode, url = sys.argv[1], sys.argv[2]
    try:
        if mode == "phones":
            asyncio.run(phones(url, int(sys.argv[3]), sys.argv[4:]))
        else:
            asyncio.run(hold(url))
    except (asyncio.TimeoutError, OSError, websockets.WebSocketException) as e:
        print(f"remote_phones: {type(e).__name__}: {e}", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
