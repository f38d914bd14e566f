#!/usr/bin/env bash
# Lint and formatting of the tree. Runs every step asked for, then fails if one of them failed.
#
# Usage: scripts/lint.sh [--build <dir>] [-j <jobs>] [--changed-since <ref>] <step>...
#   format-cpp  clang-format --dry-run --Werror over our C++ files (.clang-format)
#   tidy-cpp    clang-tidy (.clang-tidy) over our C++ sources of the build's compile_commands.json,
#               <jobs> files at a time (default 4); findings in headers are listed once; a file
#               found clean before with the same preprocessed text is skipped (clang_tidy_cached.py);
#               with --changed-since <ref>, only the sources that differ from the merge base with
#               <ref>, directly or through a header they include (tidy_files.py)
#   ui          ESLint and prettier --check in apps/ui (needs apps/ui/node_modules: build first)
#   all         the three
#   format      rewrites instead of checking: clang-format -i over our C++ files, prettier --write
#               in apps/ui
# Each step prints the time it took.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
jobs=4
since=()
steps=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="${2:?--build needs a folder}"; shift 2 ;;
    -j) jobs="${2:?-j needs a number}"; shift 2 ;;
    --changed-since) since=(--changed-since "${2:?--changed-since needs a git ref}"); shift 2 ;;
    all) steps+=(format-cpp tidy-cpp ui); shift ;;
    format-cpp | tidy-cpp | ui | format) steps+=("$1"); shift ;;
    *) echo "lint: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ ${#steps[@]} -gt 0 ] || steps=(format-cpp tidy-cpp ui)
build="$(cd "$build" 2>/dev/null && pwd)" || build=""
cd "$root"

# The folders of our C++: the libraries, the app, the benchmarks, the fuzz targets and the build
# tools (generated files live in the build tree and are not ours).
cpp_roots=(libs app bench fuzz scripts)

cpp_files() {
  find "${cpp_roots[@]}" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) \
    -not -path '*/node_modules/*' | sort
}

format_cpp() {
  cpp_files | xargs -d '\n' clang-format --dry-run --Werror
}

format() {
  cpp_files | xargs -d '\n' clang-format -i && (cd apps/ui && npx --no-install prettier --write --log-level warn .)
}

tidy_cpp() {
  if [ -z "$build" ] || [ ! -f "$build/compile_commands.json" ]; then
    echo "lint: no compile_commands.json in the build folder; configure it first" >&2
    return 1
  fi
  local out
  out="$(mktemp -d)"
  # The translation units of the compile database that are ours (not generated in the build tree),
  # or with --changed-since those of them that changed.
  python3 "$root/scripts/tidy_files.py" "$build" "$root" "${since[@]}" "${cpp_roots[@]}" \
    > "$out/files" || { rm -rf "$out"; return 1; }
  echo "clang-tidy: $(wc -l < "$out/files") files, $jobs at a time${since[1]:+ (changed since ${since[1]})}"
  if [ ! -s "$out/files" ]; then
    rm -rf "$out"
    return 0
  fi
  # One output file per translation unit, so parallel runs never interleave; files found clean
  # before with the same preprocessed text, flags and checks are skipped (clang_tidy_cached.py).
  local status=0
  mkdir -p "$out/logs"
  xargs -a "$out/files" -d '\n' python3 "$root/scripts/clang_tidy_cached.py" "$build" "$jobs" \
    "$out/logs" || status=1
  # A finding in a header shows up once per file that includes it: list each once.
  cat "$out"/logs/*.log 2>/dev/null | grep -E '^/.*: (warning|error): ' | sort -u > "$out/findings"
  if [ -s "$out/findings" ]; then
    cat "$out/findings"
    echo "clang-tidy: $(wc -l < "$out/findings") findings"
    status=1
  elif [ "$status" != 0 ]; then
    cat "$out"/logs/*.log
  fi
  rm -rf "$out"
  return $status
}

ui() {
  (cd apps/ui && npx --no-install eslint . && npx --no-install prettier --check --log-level warn .)
}

status=0
for step in "${steps[@]}"; do
  start=$(date +%s%3N)
  case "$step" in
    format-cpp) format_cpp ;;
    tidy-cpp) tidy_cpp ;;
    ui) ui ;;
    format) format ;;
  esac
  result=$?
  ms=$(($(date +%s%3N) - start))
  printf 'lint: %s %s in %d.%d s\n' "$step" "$([ $result = 0 ] && echo passed || echo FAILED)" \
    $((ms / 1000)) $((ms % 1000 / 100))
  [ $result = 0 ] || status=1
done
exit $status
