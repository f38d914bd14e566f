/// <reference types="vitest/config" />
// Builds the three pages of the desktop application into dist/ (the build passes a
// folder of the build tree with --outDir). The shell serves them under a strict
// content security policy (script-src 'self', font-src 'self'), so nothing may end up
// inline: no module-preload polyfill, no data: assets.
import { defineConfig } from "vite";
import tailwindcss from "@tailwindcss/vite";
import { resolve } from "node:path";

const root = import.meta.dirname;

export default defineConfig({
  base: "/",
  // The build tree keeps Vite's and vitest's caches when it runs them (VELTO_UI_CACHE_DIR).
  cacheDir: process.env.VELTO_UI_CACHE_DIR ?? "node_modules/.vite",
  plugins: [tailwindcss()],
  esbuild: { jsx: "automatic" },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    // Fonts and images must be files: data: addresses are refused by font-src 'self'.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: true,
    sourcemap: false,
    rollupOptions: {
      input: {
        main: resolve(root, "index.html"),
        audience: resolve(root, "audience.html"),
        stageLook: resolve(root, "stageLook.html"),
      },
      // The icon set marks its modules "use client" (a server-rendering hint); nothing to do here.
      onwarn(warning, warn) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
      output: {
        // The command client, the slide renderer and React form one chunk that all
        // three pages share.
        manualChunks(id) {
          if (id.includes("node_modules/react") || id.includes("node_modules/scheduler"))
            return "index";
          if (
            id.includes("/src/api/") ||
            id.includes("/src/render/") ||
            id.includes("/src/bridge/") ||
            id.includes("/src/pages/mountRoot") ||
            id.includes("/src/styles/index.css")
          )
            return "index";
          // The show store, the shared controls and the stage-look editor: one chunk for
          // the console and the stage-look page.
          if (
            id.includes("/src/console/store/") ||
            id.includes("/src/controls/") ||
            id.includes("/src/console/stageLook/")
          )
            return "StageLookWindow";
          return undefined;
        },
      },
    },
  },
  test: {
    include: ["tests/unit/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    setupFiles: ["tests/unit/setup.ts"],
    globals: false,
  },
});
