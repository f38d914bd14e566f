// Lint rules of the web UI: ESLint's and typescript-eslint's recommended sets with type
// information (promises that nobody awaits are the bugs a bridge-heavy UI meets most), and the
// rules of hooks. Formatting is Prettier's job, so no rule here is about layout.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig(
  { ignores: ["dist/", "node_modules/", "tests/pages/screenshots/"] },
  js.configs.recommended,
  tseslint.configs.recommendedTypeChecked,
  reactHooks.configs.flat.recommended,
  {
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    rules: {
      // A warning that nobody reads is noise: hook dependencies are errors like the rest.
      "react-hooks/exhaustive-deps": "error",
      // Command rejections carry the back end's error values, texts and records (the shell's
      // reply envelope keeps them as sent): they are not Error objects, by design.
      "@typescript-eslint/prefer-promise-reject-errors": "off",
    },
  },
  {
    // The generated records write an optional field of any JSON value (the LAN feed's audience
    // JSON) as `unknown | null`, the form of every other optional field.
    files: ["src/api/wire/**"],
    rules: { "@typescript-eslint/no-redundant-type-constituents": "off" },
  },
  {
    // The fakes implement the bridge's Promise-returning methods as async functions (a throw
    // becomes a rejection, as in the real bridge), and React's act takes async callbacks.
    files: ["tests/unit/**"],
    rules: { "@typescript-eslint/require-await": "off" },
  },
  {
    // Node scripts and configuration (page tests, the Vite configurations) are outside
    // tsconfig.json's browser project, so they are linted without type information.
    files: ["**/*.{js,mjs}", "vite.config.ts", "vite.lan.config.ts"],
    extends: [tseslint.configs.disableTypeChecked],
    languageOptions: { globals: globals.node },
  },
  {
    // The page tests hand functions to Chromium (page.evaluate, addInitScript): those run in
    // the page, so browser globals are as real here as Node's.
    files: ["tests/pages/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
