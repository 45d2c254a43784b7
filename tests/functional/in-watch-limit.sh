#!/usr/bin/env bash
# Runs a command in a user namespace of its own where the system's limit
# LIMIT (max_inotify_instances or max_inotify_watches) is 0, as for a user
# whose programs have used them all up; the rest of the machine keeps its
# limits. Exits 77 (skipped) where user namespaces cannot be made.
set -uo pipefail
limit=$1
shift
if ! unshare --user --map-root-user true 2>/dev/null; then
  echo "no user namespace can be made here: skipped" >&2
  exit 77
fi
export IVREL_WATCH_LIMIT="$limit"
exec unshare --user --map-root-user bash -c 'echo 0 > "/proc/sys/user/$IVREL_WATCH_LIMIT" && exec "$@"' \
  bash "$@"
