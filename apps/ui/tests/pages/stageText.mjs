// Stage text on the audience page: a table of realistic slides (long verses, one huge word,
// uppercase in a box, Cyrillic, Chinese, Korean, Arabic, scripture at its largest size, dark
// text on white without shadow) must lie whole inside the stage with no missing-glyph boxes;
// a PPTX scene whose web font arrives late is fitted again; scene sizes keep the slide's
// proportions; the waiting badge's mark reads against the accent. The slide table and the
// in-page probe are shared with the end-to-end test in the app's own WebKit.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = join(dirname(fileURLToPath(import.meta.url)), "stageText");
export const stageTextSlides = JSON.parse(readFileSync(join(here, "slides.json"), "utf8"));
export const stageTextProbe = readFileSync(join(here, "probe.js"), "utf8");

/** The audience view of a case: the base with the case laid over it. */
export function casePayload(c, seq) {
  const base = stageTextSlides.base;
  return {
    ...base,
    ...c.over,
    seq,
    textStyle: { ...base.textStyle, style: { ...base.textStyle.style, ...(c.style ?? {}) } },
  };
}

/** Measures the drawn slide against case `c` in the page (see probe.js). */
export function probeCase(page, c) {
  return page.evaluate(`(${stageTextProbe.replace(/;\s*$/, "")})(${JSON.stringify(c)})`);
}

export async function runStageTextTests({ test, assert, openPage, shot, WAIT }) {
  async function push(page, payload) {
    await page.waitForFunction(() => window.__veltoTest.listening("live://audience"));
    await page.evaluate((p) => window.__veltoTest.push("live://audience", p), payload);
  }
  async function settled(page) {
    await page.evaluate(
      () =>
        new Promise((done) =>
          document.fonts.ready.then(() => requestAnimationFrame(() => requestAnimationFrame(done))),
        ),
    );
  }

  await test("stage text: realistic slides lie whole inside the stage in every script", async () => {
    const { page, context, errors } = await openPage("audience.html", {
      width: 1920,
      height: 1080,
    });
    const failures = [];
    let seq = 10;
    for (const c of stageTextSlides.cases) {
      await push(page, casePayload(c, ++seq));
      const selector = c.over.scene ? ".velto-pptx-content" : ".velto-slide-lyric-text";
      const drawn = (
        c.over.scene ? c.over.scene.elements.at(-1).paragraphs[0].runs[0].text : c.over.text
      )
        .slice(0, 8)
        .toLocaleLowerCase();
      await page.waitForFunction(
        ([sel, start]) =>
          [...document.querySelectorAll(sel)].some((e) =>
            e.textContent.toLocaleLowerCase().includes(start),
          ),
        [selector, drawn],
        { timeout: WAIT },
      );
      await settled(page);
      const probed = await probeCase(page, c);
      await shot(page, `stage-text-${c.name}`);
      const problems = probed.problems;
      console.log(
        `  ${c.name}: ${probed.boxes.map((b) => `${b.kind} fit ${b.fit} ${b.fontSize} ${b.lines} lines`).join("; ")}`,
      );
      if (problems.length > 0) failures.push(`${c.name}: ${problems.join("; ")}`);
    }
    assert(failures.length === 0, failures.join("\n  "));
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("stage text: a PPTX scene is fitted again when its web font arrives late", async () => {
    const { page, context, errors } = await openPage("audience.html", {
      width: 1280,
      height: 720,
    });
    // Hold the bold Montserrat face until the scene has been fitted in a fallback face.
    let release;
    const held = new Promise((ok) => (release = ok));
    await page.route(/montserrat-latin-700-normal[^/]*\.woff2$/, async (route) => {
      await held;
      await route.continue();
    });
    const words = "Come thou fount of every blessing tune my heart to sing thy grace ";
    await push(page, {
      ...casePayload({ over: {} }, 2),
      scene: {
        backgroundColor: "#14213d",
        fontScale: 1.3333,
        elements: [
          {
            kind: "text",
            xPct: 10,
            yPct: 10,
            wPct: 40,
            hPct: 40,
            fillColor: "#fca311",
            verticalAlign: "top",
            paragraphs: [
              {
                align: "left",
                runs: [
                  {
                    text: words.repeat(3),
                    fontSizePt: 40,
                    fontFamily: "Montserrat",
                    bold: true,
                    italic: false,
                    color: "#000000",
                  },
                ],
              },
            ],
          },
        ],
      },
    });
    await page.locator(".velto-pptx-content").waitFor({ timeout: WAIT });
    const measure = () =>
      page.$eval(".velto-pptx-content", (content) => {
        const box = content.closest(".velto-pptx-text");
        const cs = getComputedStyle(content.parentElement);
        return {
          fit: content.style.getPropertyValue("--pptx-fit"),
          height: content.offsetHeight,
          available: box.clientHeight - parseFloat(cs.paddingTop) - parseFloat(cs.paddingBottom),
          loaded: document.fonts.check('700 20px "Montserrat"'),
        };
      });
    const before = await measure();
    assert(!before.loaded, "Montserrat bold was already loaded: the test shows nothing");
    release();
    await page.waitForFunction(() => document.fonts.check('700 20px "Montserrat"'), null, {
      timeout: WAIT,
    });
    await settled(page);
    const after = await measure();
    assert(after.fit !== before.fit, `the fit stayed ${before.fit} after the font arrived`);
    assert(
      after.height <= after.available + 1,
      `text overflows its box after the font arrived: ${after.height} > ${after.available}`,
    );
    await shot(page, "stage-text-late-font");
    assert(errors.length === 0, `page errors: ${errors.join("; ")}`);
    await context.close();
  });

  await test("stage text: the waiting badge's mark reads against the accent", async () => {
    const { page, context } = await openPage("audience.html", { width: 1280, height: 720 });
    await page.getByText("Waiting for slide").waitFor({ timeout: WAIT });
    const colours = await page.$eval(".velto-audience-waiting [aria-hidden]", (badge) => [
      getComputedStyle(badge).color,
      getComputedStyle(badge).backgroundColor,
    ]);
    const luminance = (css) => {
      const [r, g, b] = css
        .match(/[\d.]+/g)
        .slice(0, 3)
        .map(Number);
      const lin = (v) =>
        v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4;
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const [fg, bg] = colours.map(luminance);
    const contrast = (Math.max(fg, bg) + 0.05) / (Math.min(fg, bg) + 0.05);
    assert(contrast >= 4.5, `badge mark ${colours[0]} on ${colours[1]}: contrast ${contrast}`);
    await shot(page, "stage-text-waiting");
    await context.close();
  });
}
