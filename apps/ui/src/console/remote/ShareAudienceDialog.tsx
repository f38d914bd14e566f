// The shareable audience view: starts the LAN server when none runs and hands out a read-only
// link to its "/audience" page, as text and as a QR code. The link carries the server's
// audience key, which opens the audience page and its media and nothing that controls the
// presentation. By default the link
// uses the computer's address on the local network; after the operator acknowledges the risk,
// a public or tunnelled base address typed here is used instead (and remembered).
import { useEffect, useState } from "react";
import { AlertTriangle, Globe, KeyRound, MonitorUp, Power } from "lucide-react";
import { readSetting, writeSetting } from "../storage";
import { audienceLink, keptAddress, loopbackOnly, shareLink, usesCustom } from "./shareLinks";
import { useLanSession } from "./LanSessionProvider";
import {
  DoneButton,
  LinkRow,
  LoopbackNotice,
  QrArea,
  QuietButton,
  ShareModal,
} from "./SharePieces";
import { useQrCode } from "./useQrCode";

export const PUBLIC_BASE_URL_KEY = "velto.audiencePublicBaseUrl";
export const SHARE_START_FAILED = "Failed to start audience share server";

/** The failure shown: an error object's message, else the fixed text. */
export function shareFailureText(error: unknown): string {
  return error instanceof Error && error.message !== "" ? error.message : SHARE_START_FAILED;
}

export interface ShareAudienceDialogProps {
  onClose: () => void;
}

export function ShareAudienceDialog({ onClose }: ShareAudienceDialogProps) {
  const session = useLanSession();
  const { ensureRunning } = session;
  useEffect(() => {
    void ensureRunning();
  }, [ensureRunning]);
  const [custom, setCustom] = useState(() => readSetting(PUBLIC_BASE_URL_KEY) ?? "");
  const [acknowledged, setAcknowledged] = useState(false);

  const chosen = session.chosen.share;
  const urls = session.status?.listenUrls ?? [];
  const key = session.status?.audienceKey ?? "";
  const local = keptAddress(chosen, urls);
  const customInUse = usesCustom({ custom, acknowledged });
  const link = shareLink({ urls, pin: key, chosen: local, custom, acknowledged });
  const picture = useQrCode(link);

  return (
    <ShareModal
      label="Shareable Audience View"
      icon={<MonitorUp aria-hidden="true" />}
      title="Share Audience View"
      width="28rem"
      onClose={onClose}
      footer={
        <>
          <QuietButton
            icon={<Power aria-hidden="true" />}
            onClick={() => {
              session.stop();
              onClose();
            }}
          >
            Stop Stream
          </QuietButton>
          <div className="flex items-center gap-2">
            <QuietButton
              icon={<KeyRound aria-hidden="true" />}
              disabled={session.starting}
              onClick={() => void session.renewPin()}
            >
              New PIN
            </QuietButton>
            <DoneButton onClick={onClose} />
          </div>
        </>
      }
    >
      <p className="mb-4 text-label text-fg-2">
        Read-only audience projection: this link and QR show the output only. Remote slide control
        uses the Mobile Remote dialog on your LAN.
      </p>
      <div className="flex flex-col items-center gap-3">
        <QrArea
          starting={session.starting}
          startingText="Starting audience stream…"
          error={session.error !== null ? shareFailureText(session.error) : null}
          picture={picture}
          link={link}
        />
        {/* A public or tunnelled address may well reach this computer's loopback server. */}
        {!session.starting && session.error === null && !customInUse && loopbackOnly(urls) ? (
          <LoopbackNotice />
        ) : null}
        {/* No PIN here: the session PIN opens the remote page with full control, and this
            dialog hands out a view only (its link carries a key that can only watch). */}
        {urls.length > 1 && !customInUse ? (
          <label className="flex w-full flex-col gap-1 text-label text-fg-2">
            Local network address
            <select
              value={local}
              onChange={(e) => session.choose("share", e.target.value)}
              className="rounded-control border border-line-strong bg-surface-2 px-2 py-1.5 text-body text-fg"
            >
              {urls.map((url) => (
                <option key={url} value={url}>
                  {audienceLink(url, key)}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        <div className="flex w-full flex-col gap-2 rounded-card border border-warn bg-warn-bg p-3 text-label text-warn-fg">
          <p className="flex gap-2 [&_svg]:size-4 [&_svg]:shrink-0">
            <AlertTriangle aria-hidden="true" />
            Public tunnel or custom domains expose this audience feed on the internet. Anyone with
            the link and PIN can watch. Use only if you trust your tunnel provider and firewall
            rules.
          </p>
          <label className="flex items-center gap-2">
            <input
              type="checkbox"
              checked={acknowledged}
              onChange={(e) => setAcknowledged(e.target.checked)}
            />
            I understand the risks and want to configure a public or tunneled URL
          </label>
        </div>
        <label
          className={`flex w-full flex-col gap-1 text-label text-fg-2 ${acknowledged ? "" : "opacity-50"}`}
        >
          Public or custom domain (requires acknowledgment above)
          <span className="flex items-center gap-2 rounded-control border border-line-strong bg-surface-2 px-2 [&_svg]:size-4">
            <Globe aria-hidden="true" />
            <input
              value={custom}
              disabled={!acknowledged}
              placeholder="e.g. https://screen.yourchurch.org"
              onChange={(e) => {
                setCustom(e.target.value);
                writeSetting(PUBLIC_BASE_URL_KEY, e.target.value);
              }}
              className="min-w-0 flex-1 bg-transparent py-1.5 text-body text-fg outline-none"
            />
          </span>
        </label>
        {link !== "" ? <LinkRow link={link} /> : null}
      </div>
    </ShareModal>
  );
}
