// The mobile remote dialog: starts the LAN server when none runs, and shows a phone how to
// reach the remote-control page: the QR code of the link with the server's remote key in it
// (long and random, so a link cannot be guessed), the six-digit PIN for typing, the link with
// a copy button, and the network address when the computer has several. Closing
// leaves the server running; "New PIN" restarts it with a new PIN; "Stop Remote" stops it.
import { useEffect } from "react";
import { KeyRound, Power, Smartphone } from "lucide-react";
import { keptAddress, loopbackOnly, remoteLink } from "./shareLinks";
import { useLanSession } from "./LanSessionProvider";
import {
  DoneButton,
  LinkRow,
  LoopbackNotice,
  PinRow,
  QrArea,
  QuietButton,
  ShareModal,
} from "./SharePieces";
import { useQrCode } from "./useQrCode";

export const REMOTE_START_FAILED = "Failed to start remote server";

export interface MobileRemoteDialogProps {
  onClose: () => void;
}

export function MobileRemoteDialog({ onClose }: MobileRemoteDialogProps) {
  const session = useLanSession();
  const { ensureRunning } = session;
  useEffect(() => {
    void ensureRunning();
  }, [ensureRunning]);

  const chosen = session.chosen.remote;
  const urls = session.status?.listenUrls ?? [];
  const pin = session.status?.sessionPin ?? "";
  const address = keptAddress(chosen, urls);
  const link = remoteLink(address, session.status?.remoteKey ?? "");
  const picture = useQrCode(link);

  return (
    <ShareModal
      label="Mobile Remote Control"
      icon={<Smartphone aria-hidden="true" />}
      title="Mobile Remote"
      width="24rem"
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
            Stop Remote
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
        Scan this QR code with your phone on the same Wi-Fi network to control slides.
      </p>
      <div className="flex flex-col items-center gap-3">
        <QrArea
          starting={session.starting}
          startingText="Starting server…"
          error={session.error !== null ? REMOTE_START_FAILED : null}
          picture={picture}
          link={link}
        />
        {!session.starting && session.error === null && loopbackOnly(urls) ? (
          <LoopbackNotice />
        ) : null}
        {pin !== "" ? <PinRow pin={pin} /> : null}
        {urls.length > 1 ? (
          <label className="flex w-full flex-col gap-1 text-label text-fg-2">
            Network address
            <select
              value={address}
              onChange={(e) => session.choose("remote", e.target.value)}
              className="rounded-control border border-line-strong bg-surface-2 px-2 py-1.5 text-body text-fg"
            >
              {urls.map((url) => (
                <option key={url} value={url}>
                  {url}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        {link !== "" ? <LinkRow link={link} /> : null}
      </div>
    </ShareModal>
  );
}
