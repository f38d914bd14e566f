#!/usr/bin/env python3
"""Runs clang-tidy over translation units, skipping the ones already found clean.

Usage: clang_tidy_cached.py <build dir> <jobs> <log dir> <file>...

Each file's clang-tidy output goes to <log dir>/<file with / as _>.log. A file that clang-tidy
passes without a finding is remembered under a key made of everything that can change the result:
the translation unit as clang's preprocessor sees it (comments kept, so NOLINT counts), its compile
command, the .clang-tidy file and the clang-tidy version, with the source folder's own path taken
out so that other clones and work trees share the entries. The next run with the same key skips the
file. Preprocessing costs a few hundred milliseconds a file; a clang-tidy run costs seconds.

The cache lives in $VELTO_TIDY_CACHE, else $XDG_CACHE_HOME/velto/clang-tidy, else
~/.cache/velto/clang-tidy; VELTO_TIDY_CACHE=off turns it off. Exits 1 when any file failed.
"""
import concurrent.futures
import hashlib
import json
import os
import pathlib
import shlex
import subprocess
import sys


def cache_dir() -> pathlib.Path | None:
    explicit = os.environ.get("VELTO_TIDY_CACHE")
    if explicit == "off":
        return None
    if explicit:
        return pathlib.Path(explicit)
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "velto" / "clang-tidy"


def preprocess_args(command: list[str]) -> list[str]:
    """The compile command turned into a clang++ -E -C run that writes to stdout."""
    out = ["clang++"]
    skip = False
    for arg in command[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD") or arg.startswith("-o"):
            continue
        out.append(arg)
    return out + ["-E", "-C", "-o", "-"]


def main() -> int:
    build, jobs, logs = pathlib.Path(sys.argv[1]), int(sys.argv[2]), pathlib.Path(sys.argv[3])
    files = sys.argv[4:]
    root = pathlib.Path(__file__).resolve().parent.parent
    commands = {}
    for entry in json.load(open(build / "compile_commands.json")):
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        args = entry.get("arguments") or shlex.split(entry["command"])
        commands[path] = (entry["directory"], args)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    config = (root / ".clang-tidy").read_bytes()
    cache = cache_dir()
    if cache is not None:
        cache.mkdir(parents=True, exist_ok=True)

    def key_of(path: str) -> str | None:
        if cache is None or path not in commands:
            return None
        directory, args = commands[path]
        pre = subprocess.run(preprocess_args(args), cwd=directory, capture_output=True)
        if pre.returncode != 0:
            return None
        # The source folder is left out of the key, so other clones and work trees of the
        # project share the entries.
        prefix = str(root).encode()
        digest = hashlib.sha256()
        for part in (version, config, path.encode(), "\0".join(args).encode(), pre.stdout):
            part = part.replace(prefix, b"")
            digest.update(len(part).to_bytes(8, "little"))
            digest.update(part)
        return digest.hexdigest()

    def run(path: str) -> tuple[bool, bool]:
        """(passed, skipped)"""
        key = key_of(path)
        if key is not None and (cache / key).exists():
            return True, True
        log = logs / (path.replace("/", "_") + ".log")
        with open(log, "wb") as out:
            rc = subprocess.run(["clang-tidy", "-p", str(build), "--quiet", path], stdout=out,
                                stderr=subprocess.STDOUT).returncode
        text = log.read_text(errors="replace")
        clean = rc == 0 and ": warning: " not in text and ": error: " not in text
        if clean and key is not None:
            (cache / key).touch()
        return clean, False

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        results = list(pool.map(run, files))
    skipped = sum(1 for _, s in results if s)
    print(f"clang-tidy: {len(files) - skipped} files checked, {skipped} unchanged since a clean "
          f"run (cache: {cache if cache is not None else 'off'})")
    return 0 if all(ok for ok, _ in results) else 1


if __name__ == "__main__":
    sys.exit(main())
