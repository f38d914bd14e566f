// Builds one page of the LAN server (VELTO_LAN_PAGE: "remote" or "audience") into
// <outDir>/<page>.html as a single self-contained document: the server answers "/" and
// "/audience" with one text each and serves no other file, so scripts, styles and images are
// inlined (its policy allows inline script and style, and data: images).
import { defineConfig } from "vite";
import tailwindcss from "@tailwindcss/vite";
import { viteSingleFile } from "vite-plugin-singlefile";
import { resolve } from "node:path";

const root = import.meta.dirname;
const page = process.env.VELTO_LAN_PAGE;
if (page !== "remote" && page !== "audience") {
  throw new Error('vite.lan.config.ts: set VELTO_LAN_PAGE to "remote" or "audience"');
}

export default defineConfig({
  base: "./",
  publicDir: false,
  cacheDir: process.env.VELTO_UI_CACHE_DIR ?? "node_modules/.vite",
  plugins: [tailwindcss(), viteSingleFile({ removeViteModuleLoader: true })],
  esbuild: { jsx: "automatic" },
  build: {
    outDir: "dist/lan",
    emptyOutDir: false,
    target: "es2020",
    sourcemap: false,
    rollupOptions: {
      input: { [page]: resolve(root, "lan", `${page}.html`) },
      onwarn(warning, warn) {
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
    },
  },
});
