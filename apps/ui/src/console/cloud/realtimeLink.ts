// The realtime service of the cloud backend, reached with its own script client: one
// connection per join, authorised with the signed-in user's access token (never renewed here;
// a session change builds a new one), one public broadcast channel on which this client is not
// sent its own messages.
import { REALTIME_SUBSCRIBE_STATES, RealtimeClient } from "@supabase/realtime-js";
import type { RealtimeLink, RealtimeTarget } from "./autoSync";
import { realtimeEndpoint } from "./cloudRules";

const JOIN_TIMEOUT_MS = 10000;

export async function joinRealtime(
  target: RealtimeTarget,
  event: string,
  onBroadcast: (payload: unknown) => void,
): Promise<RealtimeLink> {
  // Protocol 1.0.0: every message is one JSON object, broadcasts included.
  const client = new RealtimeClient(realtimeEndpoint(target.supabaseUrl), {
    params: { apikey: target.anonKey },
    vsn: "1.0.0",
  });
  await client.setAuth(target.accessToken);
  const channel = client.channel(target.channel, { config: { broadcast: { self: false } } });
  channel.on("broadcast", { event }, (message: { payload?: unknown }) =>
    onBroadcast(message.payload),
  );
  const close = () => {
    void client.removeChannel(channel).finally(() => void client.disconnect());
  };
  await new Promise<void>((resolve, reject) => {
    channel.subscribe((status, error) => {
      if (status === REALTIME_SUBSCRIBE_STATES.SUBSCRIBED) resolve();
      else reject(error ?? new Error(`realtime channel ${String(status).toLowerCase()}`));
    }, JOIN_TIMEOUT_MS);
  }).catch((failure: unknown) => {
    close();
    throw failure;
  });
  return {
    async send(name, payload) {
      const answer = await channel.send({ type: "broadcast", event: name, payload });
      if (answer !== "ok") throw new Error(`realtime broadcast ${answer}`);
    },
    close,
  };
}
