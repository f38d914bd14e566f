import { describe, expect, it } from "vitest";
import { resolveMediaUrl } from "../../src/api/mediaUrl";

describe("media address resolver", () => {
  it.each([
    ["http://velto-media.localhost/0190a1b2-c3d4", "velto-media://localhost/0190a1b2-c3d4"],
    [
      "http://velto-media.localhost/pptx/song-1/image3.png",
      "velto-media://localhost/pptx/song-1/image3.png",
    ],
    ["HTTP://Velto-Media.localhost/abc", "velto-media://localhost/abc"],
    ["velto-media://localhost/abc", "velto-media://localhost/abc"],
    ["data:image/png;base64,AAAA", "data:image/png;base64,AAAA"],
    ["http://example.com/velto-media.localhost/x", "http://example.com/velto-media.localhost/x"],
  ])("%s → %s", (input, output) => {
    expect(resolveMediaUrl(input)).toBe(output);
  });

  it("passes absence through", () => {
    expect(resolveMediaUrl(null)).toBeUndefined();
    expect(resolveMediaUrl(undefined)).toBeUndefined();
  });
});
