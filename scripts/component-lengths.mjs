#!/usr/bin/env node
// Prints the longest functions (components and hooks included) of the UI's .tsx/.ts files,
// longest first, so a component that has grown to do everything shows up before review does.
//
//   node scripts/component-lengths.mjs [--rev <commit>] [--top N] [--min LINES] <path>...
//
// A path is a file or a folder under the repository (folders are read recursively, tests
// skipped). With --rev the files are read from that commit instead of the working tree.
// Only top-level functions count (declarations and arrow functions bound to a const,
// memo()/forwardRef() wrappers included); a nested helper counts towards its owner.
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const ts = createRequire(path.join(repo, "apps/ui/package.json"))("typescript");

const args = process.argv.slice(2);
let rev = null;
let top = 10;
let min = 0;
const paths = [];
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--rev") rev = args[++i];
  else if (args[i] === "--top") top = Number(args[++i]);
  else if (args[i] === "--min") min = Number(args[++i]);
  else paths.push(args[i]);
}
if (paths.length === 0) {
  console.error("usage: component-lengths.mjs [--rev <commit>] [--top N] [--min LINES] <path>...");
  process.exit(2);
}

const wanted = (f) => /\.tsx?$/.test(f) && !/\.test\.tsx?$/.test(f);

function listFiles(p) {
  if (rev) {
    const out = execFileSync("git", ["ls-tree", "-r", "--name-only", rev, "--", p], {
      cwd: repo,
      encoding: "utf8",
    });
    return out.split("\n").filter((f) => f && wanted(f));
  }
  const abs = path.join(repo, p);
  if (statSync(abs).isFile()) return wanted(p) ? [p] : [];
  return readdirSync(abs, { recursive: true })
    .map((f) => path.join(p, f))
    .filter((f) => wanted(f) && statSync(path.join(repo, f)).isFile());
}

function read(f) {
  if (rev) return execFileSync("git", ["show", `${rev}:${f}`], { cwd: repo, encoding: "utf8" });
  return readFileSync(path.join(repo, f), "utf8");
}

// The function a top-level const is bound to, looking through memo(...)/forwardRef(...).
function boundFunction(init) {
  while (init && ts.isCallExpression(init) && init.arguments.length > 0) init = init.arguments[0];
  return init && (ts.isArrowFunction(init) || ts.isFunctionExpression(init)) ? init : null;
}

const rows = [];
for (const p of paths) {
  for (const f of listFiles(p)) {
    const sf = ts.createSourceFile(f, read(f), ts.ScriptTarget.Latest, true);
    const lines = (node) =>
      sf.getLineAndCharacterOfPosition(node.getEnd()).line -
      sf.getLineAndCharacterOfPosition(node.getStart(sf)).line +
      1;
    for (const st of sf.statements) {
      if (ts.isFunctionDeclaration(st) && st.body) {
        rows.push({ file: f, name: st.name?.text ?? "default", lines: lines(st) });
      } else if (ts.isVariableStatement(st)) {
        for (const d of st.declarationList.declarations) {
          const fn = boundFunction(d.initializer);
          if (fn && ts.isIdentifier(d.name))
            rows.push({ file: f, name: d.name.text, lines: lines(fn) });
        }
      }
    }
  }
}

rows.sort((a, b) => b.lines - a.lines);
const shown = rows.filter((r) => r.lines >= min).slice(0, top);
for (const r of shown) console.log(`${String(r.lines).padStart(5)}  ${r.name}  ${r.file}`);
