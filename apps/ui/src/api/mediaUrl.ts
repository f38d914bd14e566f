// Media addresses come from the back end in their http form
// ("http://velto-media.localhost/<id>", ".../pptx/<song>/<file>"). The Linux shell
// serves media under the custom scheme "velto-media://localhost/", so every media
// address goes through this function before it reaches the DOM.

const HTTP_FORMS = ["http://velto-media.localhost/", "https://velto-media.localhost/"];
const SCHEME_FORM = "velto-media://localhost/";

/** The address the web view can load; anything that is not a media address is returned unchanged. */
export function resolveMediaUrl(address: string): string;
export function resolveMediaUrl(address: string | null | undefined): string | undefined;
export function resolveMediaUrl(address: string | null | undefined): string | undefined {
  if (address === null || address === undefined) return undefined;
  const trimmed = address.trim();
  for (const prefix of HTTP_FORMS) {
    if (
      trimmed.length >= prefix.length &&
      trimmed.slice(0, prefix.length).toLowerCase() === prefix
    ) {
      return SCHEME_FORM + trimmed.slice(prefix.length);
    }
  }
  return address;
}
