// Rewriting one slide of a song's lyrics: parse the lyrics into groups and slides
// the way the slide views count them, replace the slide (one slide may become
// several, or none), and write the groups back with their headers.

interface LyricGroup {
  name: string;
  slides: string[];
}

function cutIntoSlides(text: string, linesPerSlide: number): string[] {
  const slides: string[] = [];
  for (const block of text.split("\n\n")) {
    const lines = block
      .trim()
      .split("\n")
      .filter((line) => line.trim() !== "");
    for (let i = 0; i < lines.length; i += linesPerSlide) {
      slides.push(lines.slice(i, i + linesPerSlide).join("\n"));
    }
  }
  return slides;
}

/** The groups of `lyrics`, each cut into slides of at most `linesPerSlide` lines (1..12). */
export function parseLyricGroups(lyrics: string, linesPerSlide: number): LyricGroup[] {
  const n = Math.min(12, Math.max(1, Math.floor(linesPerSlide) || 1));
  const lines = lyrics.replace(/\r\n/g, "\n").split("\n");
  const groups: LyricGroup[] = [];
  let open: { name: string; lines: string[] } | undefined;
  const close = () => {
    if (!open) return;
    const slides = cutIntoSlides(open.lines.join("\n"), n);
    if (slides.length > 0) groups.push({ name: open.name, slides });
    open = undefined;
  };
  for (const line of lines) {
    if (line.startsWith("[") && line.endsWith("]") && line.length >= 2) {
      close();
      open = { name: line.slice(1, -1).trim() || "Section", lines: [] };
    } else if (open) {
      open.lines.push(line);
    } else if (line.trim() !== "") {
      open = { name: "Verse 1", lines: [line] };
    }
  }
  close();
  if (groups.length === 0) {
    const slides = cutIntoSlides(lyrics.replace(/\r\n/g, "\n"), n);
    if (slides.length > 0) groups.push({ name: "Verse 1", slides });
  }
  return groups;
}

/**
 * The lyrics with slide `slideIndex` of group `groupIndex` replaced by `newText`:
 * parts separated by a blank line become separate slides, a blank text removes the
 * slide. Throws "group index out of range" or "slide index out of range".
 */
export function replaceSlideText(
  lyrics: string,
  linesPerSlide: number,
  groupIndex: number,
  slideIndex: number,
  newText: string,
): string {
  const groups = parseLyricGroups(lyrics, linesPerSlide);
  const group = groups[groupIndex];
  if (!group) throw new Error("group index out of range");
  if (slideIndex < 0 || slideIndex >= group.slides.length)
    throw new Error("slide index out of range");
  const parts = newText
    .replace(/\r\n/g, "\n")
    .split("\n\n")
    .map((part) => part.trim())
    .filter((part) => part !== "");
  group.slides.splice(slideIndex, 1, ...parts);

  const out: string[] = [];
  groups.forEach((g, index) => {
    if (index > 0) out.push("");
    out.push(`[${g.name}]`);
    g.slides.forEach((slide, i) => {
      if (i > 0) out.push("");
      out.push(slide);
    });
  });
  while (out.length > 0 && out[out.length - 1].trim() === "") out.pop();
  return out.join("\n");
}
