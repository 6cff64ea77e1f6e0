#!/usr/bin/env bash
# Runs one fuzz target on a throwaway corpus that starts from the seeds, and
# prints how many inputs it ran. Inputs that fail are kept in ARTIFACTS.
# Usage: run_fuzz.sh TARGET SEEDS|- ARTIFACTS [libFuzzer options...]
set -euo pipefail
target=$1 seeds=$2 artifacts=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$artifacts"
dirs=("$work/corpus")
[ "$seeds" = - ] || dirs+=("$seeds")
status=0
"$target" -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" "${dirs[@]}" \
  >"$work/log" 2>&1 || status=$?
runs=$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 executions in \2 s/p' "$work/log")
if [ "$status" -ne 0 ] || [ -z "$runs" ]; then
  tail -n 80 "$work/log"
  echo "$(basename "$target"): failed (status $status), inputs kept in $artifacts"
  exit 1
fi
echo "$(basename "$target"): $runs, $(grep -c '' < <(ls "$work/corpus")) inputs in the corpus"
