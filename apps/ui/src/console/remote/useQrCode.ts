// The QR code of a link as a PNG data address (220 px wide, a quiet zone of 2 modules, dark
// #0c0e12 on white), drawn by the qrcode library. The picture shown so far stays until the new
// one is ready; a picture for a link that has changed since is dropped; no link, or a failed
// drawing, gives none.
import { useEffect, useState } from "react";
import QRCode from "qrcode";

export const QR_OPTIONS = {
  width: 220,
  margin: 2,
  color: { dark: "#0c0e12", light: "#ffffff" },
} as const;

export function useQrCode(link: string): string | null {
  const [picture, setPicture] = useState<{ link: string; url: string | null } | null>(null);
  useEffect(() => {
    if (link === "") return;
    let current = true;
    QRCode.toDataURL(link, QR_OPTIONS).then(
      (url) => {
        if (current) setPicture({ link, url });
      },
      (error: unknown) => {
        console.warn("[qr] drawing failed", error);
        if (current) setPicture({ link, url: null });
      },
    );
    return () => {
      current = false;
    };
  }, [link]);
  return link === "" ? null : (picture?.url ?? null);
}
