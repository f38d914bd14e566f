#!/usr/bin/env python3
"""Prints the translation units clang-tidy should check, one path a line.

Usage: tidy_files.py <build dir> <source root> [--changed-since <git ref>] <our folder>...

Without --changed-since: every translation unit of the build's compile_commands.json that lies in
one of our folders (generated files live in the build tree and are not ours).

With --changed-since REF: only those that differ from the merge base of HEAD and REF, counting
commits, uncommitted changes and untracked files: a unit is listed when its source or any file it
includes (the build's dependency log, `ninja -t deps`) changed, or when the log does not know it. Everything on REF passed the full
lint before it got there (CI runs it), so the rest is known clean. When that cannot be worked out
(neither REF nor origin/REF exists, not a git work tree, no dependency log) or .clang-tidy itself changed, every unit is
listed.
"""
import json
import os
import subprocess
import sys


def git(root: str, *args: str) -> list[str] | None:
    done = subprocess.run(["git", "-C", root, *args], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return [line for line in done.stdout.splitlines() if line]


def changed_files(root: str, ref: str) -> set[str] | None:
    base = git(root, "merge-base", "HEAD", ref) or git(root, "merge-base", "HEAD", "origin/" + ref)
    if not base:
        return None
    committed = git(root, "diff", "--name-only", base[0], "--")
    untracked = git(root, "ls-files", "--others", "--exclude-standard")
    if committed is None or untracked is None:
        return None
    return {os.path.realpath(os.path.join(root, name)) for name in committed + untracked}


def dependencies(build: str) -> dict[str, set[str]] | None:
    """Source file -> every file it includes, from ninja's dependency log."""
    done = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    deps: dict[str, set[str]] = {}
    current: list[str] | None = None
    for line in done.stdout.splitlines():
        if line.startswith("    "):
            if current is not None:
                current.append(os.path.realpath(os.path.join(build, line.strip())))
        elif line.strip():
            current = []
            deps[line.split(":", 1)[0]] = current  # type: ignore[assignment]
    by_source: dict[str, set[str]] = {}
    for files in deps.values():
        if files:  # the first dependency is the source file itself
            by_source.setdefault(files[0], set()).update(files)
    return by_source


def main() -> int:
    args = sys.argv[1:]
    build, root = args[0], os.path.realpath(args[1])
    args = args[2:]
    since = None
    if args[:1] == ["--changed-since"]:
        since, args = args[1], args[2:]
    ours = args
    units = []
    for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        if path.startswith(root + os.sep) and path[len(root) + 1:].split(os.sep)[0] in ours:
            units.append(path)
    if since is not None:
        changed = changed_files(root, since)
        deps = dependencies(build) if changed is not None else None
        if changed is not None and not changed:
            units = []  # nothing differs from the base: everything there passed
        elif changed is not None and deps is not None and \
                os.path.join(root, ".clang-tidy") not in changed:
            units = [u for u in units if u in changed or u not in deps or deps[u] & changed]
    for unit in units:
        print(unit)
    return 0


if __name__ == "__main__":
    sys.exit(main())
