#!/usr/bin/env python3
"""Checks the layering of the project's libraries from CMake's own dependency graph.

Each library may link only libraries listed before it in LAYERS (the README's layout table in
build order). Run with the build folder: layering_check.py <build dir>. Writes the graph into
<build dir>/layering/ and prints every edge it refuses.
"""
import pathlib
import re
import subprocess
import sys

LAYERS = [
    "velto_version", "velto_base", "velto_json", "velto_core", "velto_db", "velto_lan",
    "velto_protocol", "velto_pptx", "velto_app_secrets", "velto_shell", "velto_app_net",
    "velto_app_presentation", "velto_app_live", "velto_app_context",
    "velto_app_media", "velto_app_packages", "velto_app_online", "velto_app_youtube",
    "velto_app_cloud", "velto_app_windows",
    "velto_app_commands", "velto_app_schema", "velto_app_startup",
]


def main() -> int:
    build = pathlib.Path(sys.argv[1]).resolve()
    out = build / "layering"
    out.mkdir(exist_ok=True)
    dot = out / "deps.dot"
    subprocess.run(["cmake", f"--graphviz={dot}", str(build)], check=True,
                   stdout=subprocess.DEVNULL)
    text = dot.read_text()
    names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
    rank = {name: i for i, name in enumerate(LAYERS)}
    seen = {n for n in names.values() if n in rank}
    bad = []
    for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
        src, dst = names.get(a), names.get(b)
        if src in rank and dst in rank and rank[dst] >= rank[src]:
            bad.append(f"{src} -> {dst}")
    missing = [n for n in LAYERS if n not in seen and n != "velto_lan"]
    for n in missing:
        print(f"layering: {n} is not a target of this build")
    for edge in bad:
        print(f"layering: upward or sideways link {edge}")
    unknown = sorted(n for n in names.values()
                     if re.fullmatch(r"velto_(app_)?[a-z]+", n) and n not in rank
                     and not n.endswith(("_tests", "_assets", "_testing", "_warnings"))
                     and n not in ("velto_embed_ui", "velto_app_testing"))
    for n in unknown:
        print(f"layering: {n} has no place in the layer list")
    if bad or missing or unknown:
        return 1
    print(f"layering: {len(seen)} libraries, every link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
