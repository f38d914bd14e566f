#!/usr/bin/env python3
"""Checks that the web UI's folders import one way.

The units are the top-level folders of apps/ui/src, and inside src/console each folder and each
file at its root. A unit may import only units listed before it in LAYERS (lowest first, the
order of the layout tables in the README and src/console/README.md), so no two folders import
each other, however far round. Run with the source folder: ui_layering_check.py <source dir>.
Prints every import it refuses, with the file and the line, and every circle of folders.
"""
import pathlib
import re
import sys

LAYERS = [
    # The ground every page stands on: styles, the shell bridge, the back end's records.
    "styles", "bridge", "api",
    # Drawing a slide, the audience and LAN pages, the controls the pages share.
    "render", "audience", "controls", "lan",
    # The console: its settings and store, then the pieces its panels share.
    "console/storage.ts", "console/store", "console/useReportFailure.ts", "console/shared",
    "console/boot", "console/cards", "console/tour", "console/keys",
    # The console's panels and dialogs; one may open another listed before it.
    "console/cloud", "console/deckEditor", "console/lyricsSearch", "console/overlays",
    "console/remote", "console/youtube", "console/stageLook", "console/setlist",
    "console/songEditor", "console/output", "console/bible", "console/show",
    "console/library", "console/fileMenu",
    # The frame puts the panels together; the page mounts it.
    "console/frame", "console/ConsoleGate.tsx", "console/ConsolePage.tsx",
    # The entry points of the HTML pages.
    "pages",
]

SOURCES = (".ts", ".tsx")
# Strings are matched so that a comment marker inside one is left alone.
TOKENS = re.compile(r"""'(?:\\.|[^'\\\n])*'|"(?:\\.|[^"\\\n])*"|`(?:\\.|[^`\\])*`|//[^\n]*|/\*.*?\*/""",
                    re.S)
IMPORTS = re.compile(
    r"""(?:^|[;\n])\s*(?:import|export)\s+(?:type\s+)?[^'";]*?\bfrom\s*['"]([^'"]+)['"]"""
    r"""|(?:^|[;\n])\s*import\s*['"]([^'"]+)['"]"""
    r"""|\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)""")


def without_comments(text: str) -> str:
    def blank(m: re.Match) -> str:
        s = m.group(0)
        return s if s[0] in "'\"`" else re.sub(r"[^\n]", " ", s)
    return TOKENS.sub(blank, text)


def resolve(base: pathlib.Path, import_path: str) -> pathlib.Path | None:
    target = (base / import_path.split("?")[0]).resolve()
    for c in (target, *(target.with_name(target.name + e) for e in SOURCES),
              *(target / f"index{e}" for e in SOURCES)):
        if c.is_file():
            return c
    return None


def unit_of(rel: pathlib.PurePath) -> str:
    parts = rel.parts
    if len(parts) == 1:
        return parts[0]
    if parts[0] == "console":
        return f"console/{parts[1]}"
    return parts[0]


def circles(edges: dict[str, set[str]]) -> list[list[str]]:
    """The strongly connected groups of more than one unit (Tarjan)."""
    index: dict[str, int] = {}
    low: dict[str, int] = {}
    stack: list[str] = []
    found: list[list[str]] = []

    def visit(v: str) -> None:
        index[v] = low[v] = len(index)
        stack.append(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    return found


def main() -> int:
    src = (pathlib.Path(sys.argv[1]) / "apps/ui/src").resolve()
    rank = {name: i for i, name in enumerate(LAYERS)}
    edges: dict[str, set[str]] = {}
    refused, unknown, seen = [], set(), set()
    for f in sorted(src.rglob("*")):
        if not f.is_file() or f.suffix == ".md":
            continue
        here = unit_of(f.relative_to(src))
        seen.add(here)
        if here not in rank:
            unknown.add(here)
        if f.suffix not in SOURCES or ".test." in f.name:
            continue
        text = without_comments(f.read_text(encoding="utf-8"))
        for m in IMPORTS.finditer(text):
            import_path = next(g for g in m.groups() if g)
            if not import_path.startswith("."):
                continue
            target = resolve(f.parent, import_path)
            if target is None or not target.is_relative_to(src):
                continue
            there = unit_of(target.relative_to(src))
            if there == here:
                continue
            edges.setdefault(here, set()).add(there)
            if here in rank and there in rank and rank[there] > rank[here]:
                line = text.count("\n", 0, m.end(0)) + 1
                refused.append(f"{here} imports {there}, which is above it "
                               f"({f.relative_to(src)}:{line}: {import_path})")
            elif there not in rank:
                unknown.add(there)
    for name in sorted(unknown):
        print(f"ui layering: {name} has no place in the layer list")
    for name in LAYERS:
        if name not in seen:
            print(f"ui layering: {name} is in the layer list but not in apps/ui/src")
    for edge in refused:
        print(f"ui layering: {edge}")
    for group in circles(edges):
        print(f"ui layering: these import each other in a circle: {', '.join(group)}")
    if refused or unknown or seen != set(rank):
        return 1
    print(f"ui layering: {len(seen)} folders and files of apps/ui/src, every import points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
