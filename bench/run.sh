#!/usr/bin/env bash
# Runs the benchmarks of a build and prints one table:
#   figure | ivrel | reference | ratio (target)
# Usage: bench/run.sh BUILD_DIR [WORK_DIR]
# WORK_DIR (default: the system's temporary folder) holds the generated files.
set -euo pipefail
build=${1:?usage: bench/run.sh BUILD_DIR [WORK_DIR]}
work=${2:-${TMPDIR:-/tmp}}

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT

# Document file services: scans, reads, saves, drops, JSON.
"$build/bench/ivrel_commands_bench" "$work" >"$rows"

awk -F '\t' '
  BEGIN { w = 6 }
  { fig[NR] = $1; ivr[NR] = $2; ref[NR] = $3; rat[NR] = $4; tgt[NR] = $5
    if (length($1) > w) w = length($1) }
  END {
    fmt = "%-" w "s | %12s | %12s | %s\n"
    printf fmt, "figure", "ivrel", "reference", "ratio"
    line = ""; for (i = 0; i < w + 45; i++) line = line "-"; print line
    missed = 0
    for (i = 1; i <= NR; i++) {
      r = rat[i]
      if (tgt[i] != "") {
        limit = tgt[i]; sub(/^[<=]+ */, "", limit)
        ok = (tgt[i] ~ /^<=/) ? (r + 0 <= limit + 0) : (r + 0 < limit + 0)
        r = r " (target " tgt[i] (ok ? ", met)" : ", MISSED)")
        if (!ok) missed++
      }
      printf fmt, fig[i], ivr[i], ref[i], r
    }
    if (missed) printf "\n%d target(s) missed\n", missed
  }' "$rows"
