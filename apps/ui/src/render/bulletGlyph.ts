// Bullets of PowerPoint decks, drawn with a glyph the pages' fonts have. A deck names its bullet
// as a character of a bullet font: a character of the private use area (Symbol's and Wingdings'
// bullets as Office writes them, OpenSymbol's as LibreOffice does), which no font the pages
// ship or fall back to draws, so it shows as an empty box. Pure functions.

/** The bullet every font the pages use has. */
export const PLAIN_BULLET = "\u2022";

const PRIVATE_USE = /[\uE000-\uF8FF]/u;
const PRIVATE_USE_ALL = /[\uE000-\uF8FF]/gu;

/** A bullet as it is drawn: private-use characters become the plain bullet. */
export function drawableBullet(bullet: string): string {
  return PRIVATE_USE.test(bullet) ? bullet.replace(PRIVATE_USE_ALL, PLAIN_BULLET) : bullet;
}

// A private-use character at the start of a line (after any spaces): a bullet of a deck's text.
const LINE_BULLET = /^([ \t]*)[\uE000-\uF8FF]/gmu;

/** A slide text with the private-use bullets at the starts of its lines drawn as plain bullets. */
export function drawableBulletsInText(text: string): string {
  return text.replace(LINE_BULLET, `$1${PLAIN_BULLET}`);
}
