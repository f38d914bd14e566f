// Full screen of a LAN page's whole document: leaves it when on, else asks for it. A refusal
// by the browser is ignored.
export function toggleDocumentFullscreen(doc: Document = document): void {
  const request = doc.fullscreenElement
    ? doc.exitFullscreen?.()
    : doc.documentElement.requestFullscreen?.();
  request?.catch(() => undefined);
}
