// The nonce of the page's own inline style. The console page's policy carries it on its style
// directive, which makes the web view refuse every other style element; a library that adds
// style elements of its own (the lyrics editor's) gives them this nonce so that they apply.
// Empty on a page without one (the audience and stage-look pages, whose policy admits them).
export function pageStyleNonce(): string {
  return document.querySelector<HTMLStyleElement>("style[nonce]")?.nonce ?? "";
}
