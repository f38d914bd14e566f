// The look of every preset background, kept: the audience page draws each preset (with a lyric
// slide over it) at a fixed point of its animations, under reduced motion, and blurred by the
// background's own blur, and each picture must match its reference in references/stage/ within
// a small tolerance.
//
// VELTO_UI_UPDATE_REFERENCES=1 writes the references instead of comparing (only when the look
// is meant to change).
import { existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { audienceView, effectiveBackground, presetBackground } from "./fixtures.mjs";
import { decodePng } from "./png.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const referenceDir = join(here, "references", "stage");
const UPDATE = process.env.VELTO_UI_UPDATE_REFERENCES === "1";

export const STAGE_PRESETS = [
  "void",
  "navy",
  "signal",
  "mist",
  "aurora",
  "ember",
  "dawn",
  "ocean",
  "custom",
  "black",
  "white",
];
// A moment of the stage animations at which every orb, the leak, the grain and the washes
// are away from their starting places.
export const FROZEN_AT_MS = 6500;
const VIEW = { width: 960, height: 540 };
// The background blur of the blurred pictures (the blur setting goes up to 24px).
export const BLURRED_PX = 12;

// A pixel counts as off when one of its channels is more than OFF_STEP away from the
// reference. A picture matches when its mean channel distance and its share of off pixels
// stay within these bounds.
const OFF_STEP = 12;
export const TOLERANCE = { meanDelta: 1.5, offShare: 0.002 };

/** How far two decoded pictures of the same size are apart. */
export function pictureDistance(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return { meanDelta: Infinity, offShare: 1, worst: 255 };
  let sum = 0;
  let off = 0;
  let worst = 0;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      const p = a.pixel(x, y);
      const q = b.pixel(x, y);
      const d = Math.max(Math.abs(p[0] - q[0]), Math.abs(p[1] - q[1]), Math.abs(p[2] - q[2]));
      sum += d;
      if (d > OFF_STEP) off += 1;
      if (d > worst) worst = d;
    }
  }
  const n = a.width * a.height;
  return { meanDelta: sum / n, offShare: off / n, worst };
}

function slideOn(ref, blur = 0) {
  return audienceView({ background: effectiveBackground(presetBackground(ref, { blur })) });
}

/** Stops every animation of the page at `atMs` (CSS animations and the stage's own clock). */
async function freezeAt(page, atMs) {
  await page.evaluate((at) => {
    for (const animation of document.getAnimations()) {
      animation.pause();
      animation.currentTime = at;
    }
  }, atMs);
  // Two frames: the frozen state is drawn and on screen.
  await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
  );
}

export async function runStageBackgroundTests({
  test,
  assert,
  browser,
  origin,
  bridgeMock,
  shotsDir,
  WAIT,
}) {
  mkdirSync(referenceDir, { recursive: true });
  const settings = {
    animated: "animations frozen mid-way",
    reduced: "reduced motion",
    blurred: `blurred by ${BLURRED_PX}px, animations frozen mid-way`,
  };
  for (const [motion, label] of Object.entries(settings)) {
    await test(`every preset background keeps its look (${label})`, async () => {
      const context = await browser.newContext({
        viewport: VIEW,
        deviceScaleFactor: 1,
        reducedMotion: motion === "reduced" ? "reduce" : "no-preference",
      });
      const page = await context.newPage();
      await page.addInitScript(bridgeMock, "audience-0");
      await page.goto(`${origin}/audience.html`);
      await page.waitForFunction(() => window.__veltoTest.listening("live://audience"));
      const off = [];
      let worst = 0;
      for (const [i, ref] of STAGE_PRESETS.entries()) {
        // A fresh page for each preset, so each one's animations start together.
        if (i > 0) await page.reload();
        await page.waitForFunction(() => window.__veltoTest.listening("live://audience"));
        await page.evaluate(
          (p) => window.__veltoTest.push("live://audience", p),
          slideOn(ref, motion === "blurred" ? BLURRED_PX : 0),
        );
        await page.locator(".velto-slide-lyric-text").waitFor({ timeout: WAIT });
        await page.evaluate(() => document.fonts.ready);
        await freezeAt(page, FROZEN_AT_MS);
        const name = `${ref}-${motion}`;
        const png = await page.screenshot();
        const file = join(referenceDir, `${name}.png`);
        if (UPDATE) {
          writeFileSync(file, png);
          continue;
        }
        assert(existsSync(file), `no reference picture ${file}`);
        const distance = pictureDistance(decodePng(png), decodePng(readFileSync(file)));
        worst = Math.max(worst, distance.meanDelta);
        if (process.env.VELTO_UI_STAGE_DEBUG) console.log(`  ${name}: ${JSON.stringify(distance)}`);
        if (distance.meanDelta > TOLERANCE.meanDelta || distance.offShare > TOLERANCE.offShare) {
          writeFileSync(join(shotsDir, `stage-${name}.png`), png);
          off.push(
            `${name}: mean ${distance.meanDelta.toFixed(2)}, off ${(distance.offShare * 100).toFixed(2)}%, worst ${distance.worst}`,
          );
        }
      }
      await context.close();
      if (!UPDATE) console.log(`  largest mean channel distance ${worst.toFixed(2)}`);
      assert(off.length === 0, `pictures differ from their references: ${off.join("; ")}`);
    });
  }
}
