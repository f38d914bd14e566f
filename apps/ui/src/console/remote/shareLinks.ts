// The addresses the mobile remote and the shareable audience view hand out: the listen address
// in use, the remote link and the audience link, each with its key in the query key `pin` (the
// remote key and the audience key of LanStatusView; the functions call it `pin`). Pure functions.

/** The first listen address that is not the loopback one, else the first, else "". */
export function preferredAddress(urls: readonly string[]): string {
  return (
    urls.find((url) => !url.includes("127.0.0.1") && !url.includes("localhost")) ?? urls[0] ?? ""
  );
}

/** Whether `url`'s host is the computer itself (127.0.0.0/8, "localhost" or ::1). */
export function isLoopback(url: string): boolean {
  let host: string;
  try {
    host = new URL(url).hostname;
  } catch {
    return false;
  }
  return host === "localhost" || host === "[::1]" || /^127(\.\d{1,3}){3}$/.test(host);
}

/**
 * Whether the server listens on the computer itself only: it found no network address (no
 * private or link-local one), so no phone or other computer can reach any of its links.
 */
export function loopbackOnly(urls: readonly string[]): boolean {
  return urls.length > 0 && urls.every(isLoopback);
}

/** The chosen address when it is still listed, else the preferred one. */
export function keptAddress(chosen: string, urls: readonly string[]): string {
  return chosen !== "" && urls.includes(chosen) ? chosen : preferredAddress(urls);
}

/**
 * `address` with the query key `pin` set to `pin` (an existing `pin` replaced, other keys
 * kept; a bare address gains the path "/"). An address that cannot be read as a URL gets
 * "pin=" and the encoded PIN after "?" (or "&" when it already has a query).
 */
export function withPin(address: string, pin: string): string {
  try {
    const url = new URL(address);
    url.searchParams.set("pin", pin);
    return url.toString();
  } catch {
    const join = address.includes("?") ? "&" : "?";
    return `${address}${join}pin=${encodeURIComponent(pin)}`;
  }
}

/** The mobile remote's link: the address in use with the PIN, or the address alone. */
export function remoteLink(address: string, pin: string): string {
  const trimmedPin = pin.trim();
  if (address === "" || trimmedPin === "") return address.trim();
  return withPin(address, trimmedPin);
}

/** The audience page under a base address: trailing "/" removed, "/audience" appended once. */
export function audienceAddress(base: string): string {
  const stripped = base.trim().replace(/\/+$/, "");
  return stripped.endsWith("/audience") ? stripped : `${stripped}/audience`;
}

/** The audience address of `base` with the PIN, when there is one. */
export function audienceLink(base: string, pin: string): string {
  const address = audienceAddress(base);
  const trimmedPin = pin.trim();
  if (address === "" || trimmedPin === "") return address;
  return withPin(address, trimmedPin);
}

/** A typed public address with "https://" in front unless it names its scheme. */
export function customBase(custom: string): string {
  const trimmed = custom.trim();
  return /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
}

export interface ShareInputs {
  urls: readonly string[];
  pin: string;
  chosen: string;
  custom: string;
  acknowledged: boolean;
}

/** Whether the typed public address is the one in use. */
export function usesCustom(inputs: Pick<ShareInputs, "custom" | "acknowledged">): boolean {
  return inputs.acknowledged && inputs.custom.trim() !== "";
}

/** The shareable audience link, or "" when there is none. */
export function shareLink(inputs: ShareInputs): string {
  if (usesCustom(inputs)) return audienceLink(customBase(inputs.custom), inputs.pin);
  const address = inputs.chosen !== "" ? inputs.chosen : preferredAddress(inputs.urls);
  if (address === "" || inputs.pin.trim() === "") return "";
  return audienceLink(address, inputs.pin);
}
