#!/usr/bin/env bash
# Runs every benchmark of a build and prints one table:
#   figure | ivrel | reference | ratio | target | ok?
# Usage: bench/run.sh BUILD_DIR [WORK_DIR]
# WORK_DIR (default: a fresh temporary folder, removed at the end) holds the
# generated files, measure.sh's screenshots and logs, and the raw rows.
#
# Sections: the document file services against find/cat/cp (always); the
# bridge, rendering and opening in the real window under Xvfb (when the build
# has the window harness); the whole app through the shared measure.sh (when
# ../shared/bench sits beside the repository, or IVREL_BENCH_SHARED names the
# folder holding measure.sh and gen_docs.py). A missing section says why.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR [WORK_DIR]}" && pwd)
if [ $# -ge 2 ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/ivrel-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
shared=${IVREL_BENCH_SHARED:-$root/../shared/bench}
rows=$work/rows.tsv
peers=$work/peers.txt
: >"$rows"
: >"$peers"
say() { echo "bench: $*" >&2; }
load() { cut -d' ' -f1-3 /proc/loadavg; }

start=$(date +%s)
load_start=$(load)
say "load average at the start: $load_start (nproc $(nproc))"

echo "## Host commands vs system tools (warm cache, same run)" >>"$rows"
"$build/bench/ivrel_commands_bench" "$work" >>"$rows"

echo "## Find in Folder vs ripgrep (same generated tree, warm cache, same run)" >>"$rows"
say "Find in Folder against ripgrep (a minute: the tree holds 500 MB of text)"
"$build/bench/ivrel_folder_find_bench" "$work" >>"$rows" ||
  printf 'Find in Folder benchmarks ended early (see the messages above)\tnot measured\t-\t-\t\n' >>"$rows"

docs=$work/docs
if [ -f "$shared/gen_docs.py" ]; then
  python3 "$shared/gen_docs.py" "$docs" >/dev/null
  doc_note="documents: $shared/gen_docs.py (the peers' documents)"
else
  python3 "$here/gfm_docs.py" "$docs"
  doc_note="documents: bench/gfm_docs.py (no gen_docs.py in $shared; not the peers' documents)"
fi
say "$doc_note"

echo "## The real window under Xvfb: bridge, rendering, opening (harness)" >>"$rows"
if [ -x "$build/bench/ivrel_window_bench" ]; then
  say "window benchmarks (a few minutes)"
  "$root/tests/functional/in-xvfb.sh" "$build/bench/ivrel_window_bench" \
    "$docs/small.md" "$docs/large.md" "$docs/huge.md" >>"$rows" ||
    printf 'window benchmarks ended early (see the messages above)\tnot measured\t-\t-\t\n' >>"$rows"
else
  printf 'window benchmarks: not built (configure with IVREL_TESTS=ON)\tnot measured\t-\t-\t\n' \
    >>"$rows"
fi

echo "## Find in the real window under Xvfb (harness)" >>"$rows"
if [ -x "$build/bench/ivrel_find_bench" ]; then
  say "find benchmarks (a minute or two)"
  "$root/tests/functional/in-xvfb.sh" "$build/bench/ivrel_find_bench" \
    "$docs/large.md" "$docs/huge.md" >>"$rows" ||
    printf 'find benchmarks ended early (see the messages above)\tnot measured\t-\t-\t\n' >>"$rows"
else
  printf 'find benchmarks: not built (configure with IVREL_TESTS=ON)\tnot measured\t-\t-\t\n' \
    >>"$rows"
fi

echo "## The editor in the real window under Xvfb (harness, real keys)" >>"$rows"
if [ -x "$build/bench/ivrel_editor_bench" ]; then
  say "editor benchmarks (a few minutes)"
  "$root/tests/functional/in-xvfb.sh" "$build/bench/ivrel_editor_bench" \
    "$docs/large.md" "$docs/huge.md" >>"$rows" ||
    printf 'editor benchmarks ended early (see the messages above)\tnot measured\t-\t-\t\n' >>"$rows"
else
  printf 'editor benchmarks: not built (configure with IVREL_TESTS=ON)\tnot measured\t-\t-\t\n' \
    >>"$rows"
fi

echo "## The whole app: ivrel [DOC] under measure.sh (medians)" >>"$rows"
if [ -x "$shared/measure.sh" ]; then
  say "whole-app series through measure.sh (several minutes)"
  python3 "$here/app_bench.py" "$shared/measure.sh" "$build/ivrel" "$docs" "$work/app" \
    "$peers" "$build/bench/ivrel_bare_webview" >>"$rows"
else
  printf 'app start-up, paint, settle, memory: skipped, no measure.sh in %s\tnot measured\t-\t-\t\n' \
    "$shared" >>"$rows"
fi

echo
python3 "$here/table.py" "$rows"
echo
[ -s "$peers" ] && cat "$peers" && echo
echo "$doc_note"
echo "load average: $load_start at the start, $(load) at the end; $(nproc) cores;" \
  "$(($(date +%s) - start)) s in all"
